#pragma once
// The pellumo executable's QA driver run as a process, headless and offline on the content
// shipped with the app: a script of commands in, one answer line per command out.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json/Record.h"
#include "framework/json/Value.h"
#include "support/TempDir.h"

namespace testsupport {

// No server (the catalogue, the clock and the API are refused, unless `apiUrl` names one), no ads,
// a fresh data folder in `dir`.
inline std::string OfflineDriverArgs(const TempDir& dir, const std::string& apiUrl = {}) {
  return "--headless --drive --ad-fill 0 --data-dir " + dir.File("data") + " --content-url file://" +
         dir.File("none/apiAmazon2.txt") + " --time-url file://" + dir.File("none/time") + " --api-url " +
         (apiUrl.empty() ? "file://" + dir.File("none/api") : apiUrl);
}

inline std::vector<std::string> RunDriver(const std::string& args, const std::string& input, const TempDir& dir) {
  const std::string in = dir.File("commands.txt");
  std::ofstream(in) << input;
  const std::string cmd = std::string(PELLUMO_BINARY) + " " + args + " < " + in + " 2>" + dir.File("stderr.txt");
  std::vector<std::string> lines;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return lines;
  std::string current;
  for (int c; (c = std::fgetc(p)) != EOF;) {
    if (c == '\n') lines.push_back(std::move(current)), current.clear();
    else current += static_cast<char>(c);
  }
  EXPECT_EQ(pclose(p), 0);
  return lines;
}

// One member of an answer line written back as compact JSON ("<none>" when absent or unparsable).
inline std::string AnswerField(const std::string& line, std::string_view key) {
  ADVFramework::Json::Document doc;
  if (!doc.Parse(line, nullptr)) return "<none>";
  const ADVFramework::Json::Value v = doc.Root()[key];
  return v.IsNull() ? "<none>" : v.ToJsonText();
}

// The stored record under a `pref` answer's "value".
template <class R>
std::optional<R> StoredRecord(const std::string& answer) {
  ADVFramework::Json::Document doc;
  std::string_view text;
  if (!doc.Parse(answer, nullptr) || !doc.Root()["value"].GetString(text)) return std::nullopt;
  return ADVFramework::Json::FromJson<R>(text, nullptr);
}

}  // namespace testsupport
