/*
 * Adds a signature to a JSON object as its last member and takes it off again by matching text,
 * with no JSON parser. Attach and Split mirror each other around one fixed tail, so a change to
 * the written form must be made in both. Verify checks the body that Split rebuilds and hands back
 * that same string, so callers read just what was checked.
 */
#include "content/SignedCatalogue.h"

#include <algorithm>
#include <charconv>

#include "platform/Signature.h"

namespace SignedCatalogue {

namespace {

constexpr std::string_view kTail = ",\"signature\":\"";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string Attach(std::string_view body, std::string_view signatureHex) {
  while (!body.empty() && IsSpace(body.back())) body.remove_suffix(1);
  // The size test comes first because front() and back() must not run on an empty view.
  if (body.size() < 2 || body.front() != '{' || body.back() != '}') return {};
  body.remove_suffix(1);
  std::string out(body);
  // An empty object takes the member without a comma before it.
  const bool empty = std::all_of(out.begin() + 1, out.end(), IsSpace);
  // {"a":1} with signature ab becomes {"a":1,"signature":"ab"}, while {} becomes
  // {"signature":"ab"}.
  out += empty ? kTail.substr(1) : kTail;
  out += signatureHex;
  out += "\"}";
  return out;
}

std::string Sign(std::string_view body, std::string_view secretKeyHex) {
  const std::string signature = platform::SignMessage(body, secretKeyHex);
  return signature.empty() ? std::string() : Attach(body, signature);
}

std::optional<Parts> Split(std::string_view text) {
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  // An object, as the signed text is: the signature member never makes one of something else.
  if (text.size() < 3 || text.front() != '{' || !text.ends_with("\"}")) return std::nullopt;
  const std::string_view inner = text.substr(0, text.size() - 2);
  // Hex holds no quotes, so the last quote left must open the signature's value.
  const size_t quote = inner.rfind('"');
  if (quote == std::string_view::npos) return std::nullopt;
  const std::string_view signature = inner.substr(quote + 1);
  if (signature.empty() || !std::all_of(signature.begin(), signature.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      }))
    return std::nullopt;
  std::string_view before = inner.substr(0, quote + 1);  // ends with the opening quote
  const std::string_view member = kTail.substr(1);       // "signature":"
  if (!before.ends_with(member)) return std::nullopt;
  before.remove_suffix(member.size());
  // After another member, a comma; in an otherwise empty object, none (as Attach writes them).
  std::string_view rest = before;
  if (rest.ends_with(',')) rest.remove_suffix(1);
  std::string_view trimmed = rest;
  while (!trimmed.empty() && IsSpace(trimmed.back())) trimmed.remove_suffix(1);
  // Refuses a comma right after the opening brace, and a missing comma after another member.
  if ((rest.size() < before.size()) == (trimmed == "{")) return std::nullopt;
  // Puts back the closing brace that Attach removed: {"a":1,"signature":"ab"} gives the body
  // {"a":1}.
  return Parts{std::string(rest) + "}", std::string(signature)};
}

std::optional<std::string> Verify(std::string_view text, std::string_view publicKeyHex, std::string* why) {
  auto parts = Split(text);
  if (!parts) {
    if (why) *why = "it is not signed (no \"signature\" member at its end)";
    return std::nullopt;
  }
  if (!platform::VerifySignature(parts->body, parts->signature, publicKeyHex)) {
    if (why)
      *why = publicKeyHex.empty() ? "no key to check its signature with (catalogueKey setting)"
                                  : "its signature does not hold for the catalogue key";
    return std::nullopt;
  }
  return std::move(parts->body);
}

// Nineteen digits are at most 9999999999999999999, which fits in 64 bits, so from_chars cannot
// overflow and its result needs no check. Twenty digits are refused whatever their value; leading
// zeros pass, so "007" gives 7.
std::optional<std::uint64_t> ContentVersion(std::string_view version) {
  std::uint64_t v = 0;
  if (version.empty() || version.size() > 19 ||
      !std::all_of(version.begin(), version.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::from_chars(version.data(), version.data() + version.size(), v);
  return v;
}

}  // namespace SignedCatalogue
