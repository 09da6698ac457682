/*
 * Converts text to numbers and booleans for the lenient reader, and notes versions above the known
 * one. The parsers trim surrounding whitespace and answer false unless the whole remaining text
 * matches. NoteStoredVersion reports through the thread's current ReadNotes instead, and does
 * nothing when there are none.
 */
#include "framework/json/Record.h"

#include <cctype>

namespace ADVFramework::Json::detail {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool ParseDouble(std::string_view s, double& out) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // The end check rejects "7x" and isfinite rejects "inf", which from_chars accepts. `out` may be
  // overwritten even when the answer is false.
  return r.ec == std::errc{} && r.ptr == s.data() + s.size() && std::isfinite(out);
}

bool ParseInteger(std::string_view s, int64_t& out) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  if (r.ec == std::errc{} && r.ptr == s.data() + s.size()) return true;
  // "7.0" or "1e3": whole numbers written another way.
  double d;
  // Keeps the cast below within int64_t, whose largest value is about 9.22e18.
  if (!ParseDouble(s, d) || std::fabs(d) >= 9.2e18) return false;
  out = static_cast<int64_t>(d);
  return true;
}

void NoteStoredVersion(const Value& version, int known) {
  int64_t stored = 0;
  ReadNotes* notes = CurrentNotes();
  // Keeps the highest version met: with 3 known, 5 and then 4 leaves 5.
  if (!notes || !version.GetInt64(stored) || stored <= known || stored <= notes->newerVersion) return;
  notes->newerVersion = stored > INT32_MAX ? INT32_MAX : static_cast<int>(stored);
  notes->knownVersion = known;
}

bool ParseBool(std::string_view s, bool& out) {
  s = Trim(s);
  auto eq = [&](std::string_view w) {
    if (s.size() != w.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(s[i])) != w[i]) return false;
    return true;
  };
  if (eq("true") || s == "1") {
    out = true;
    return true;
  }
  if (eq("false") || s == "0") {
    out = false;
    return true;
  }
  return false;
}

}  // namespace ADVFramework::Json::detail
