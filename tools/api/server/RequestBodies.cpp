/*
 * Turns a request body into a typed struct or into the reason it was refused. Every parser goes
 * through Object, which bounds the nesting and insists on a JSON object, then checks its fields
 * one at a time and stops at the first fault, so a client hears of one problem per request. Fields
 * that no parser asks for are ignored. The functions share no state, and the results own their
 * strings, so the body need not outlive the call.
 */
#include "RequestBodies.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace pellumo::api {
namespace {

using Json = nlohmann::json;

template <class T>
BodyResult<T> Bad(const std::string& why) {
  BodyResult<T> r;
  r.error = why;
  return r;
}

// The body as a JSON object, nesting no deeper than kMaxBodyDepth; nothing with *error set.
std::optional<Json> Object(std::string_view body, std::string* error) {
  bool tooDeep = false;
  // The depth passed in counts the enclosing containers: the outermost object arrives as 0 and a
  // 65th level as 64, which is the first one refused. Once tooDeep is set, every later event
  // returns false too, so the parser keeps nothing more of the body.
  Json::parser_callback_t depthCheck = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxBodyDepth)
      tooDeep = true;
    return !tooDeep;
  };
  Json doc = Json::parse(body.begin(), body.end(), depthCheck, /*allow_exceptions=*/false);
  // Tested first because a body cut for depth yields no object either, and would otherwise get the
  // less helpful message below.
  if (tooDeep) {
    *error = "the body nests deeper than " + std::to_string(kMaxBodyDepth) + " levels";
    return std::nullopt;
  }
  // With exceptions off, malformed text comes back as a discarded value instead of a throw.
  if (doc.is_discarded() || !doc.is_object()) {
    *error = "the body is not a JSON object";
    return std::nullopt;
  }
  return doc;
}

// The object's text field; nothing with *error set when it is absent or not text.
std::optional<std::string> Text(const Json& doc, const char* field, std::string* error) {
  auto it = doc.find(field);
  if (it == doc.end() || !it->is_string()) {
    *error = std::string("\"") + field + "\" must be a string";
    return std::nullopt;
  }
  return it->get<std::string>();
}

// A device id is any printable ASCII text the client keeps.
bool IsDeviceId(std::string_view id) {
  if (id.empty() || id.size() > kMaxDeviceIdLength) return false;
  // Bytes of 128 and up fail whether char is signed (negative, so below the space) or unsigned
  // (above 126).
  return std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 127; });
}

// A social network's token goes into a header of our own request to it: printable, bounded.
bool IsSocialToken(std::string_view token) {
  if (token.empty() || token.size() > kMaxSocialTokenLength) return false;
  return std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 127; });
}

// On success *docOut points into *holder, so the caller must keep the holder alive and unmoved
// while it reads further fields. On failure *docOut is left untouched.
template <class T>
BodyResult<T> SocialToken(std::string_view body, const Json** docOut, std::optional<Json>* holder) {
  std::string error;
  *holder = Object(body, &error);
  if (!*holder) return Bad<T>(error);
  std::optional<std::string> token = Text(**holder, "accessToken", &error);
  if (!token) return Bad<T>(error);
  if (!IsSocialToken(*token))
    return Bad<T>("\"accessToken\" must be 1 to " + std::to_string(kMaxSocialTokenLength) + " printable characters");
  *docOut = &**holder;
  BodyResult<T> r;
  r.value.emplace();
  r.value->accessToken = std::move(*token);
  return r;
}

}  // namespace

BodyResult<DeviceSignInBody> ParseDeviceSignIn(std::string_view body) {
  std::string error;
  std::optional<Json> doc = Object(body, &error);
  if (!doc) return Bad<DeviceSignInBody>(error);
  std::optional<std::string> device = Text(*doc, "deviceId", &error);
  if (!device) return Bad<DeviceSignInBody>(error);
  if (!IsDeviceId(*device))
    return Bad<DeviceSignInBody>("\"deviceId\" must be 1 to " + std::to_string(kMaxDeviceIdLength) +
                                 " printable characters");
  return {DeviceSignInBody{std::move(*device)}, {}};
}

// Only the type is checked here, so an empty token still reaches the caller.
BodyResult<RefreshBody> ParseRefresh(std::string_view body) {
  std::string error;
  std::optional<Json> doc = Object(body, &error);
  if (!doc) return Bad<RefreshBody>(error);
  std::optional<std::string> token = Text(*doc, "refreshToken", &error);
  if (!token) return Bad<RefreshBody>(error);
  return {RefreshBody{std::move(*token)}, {}};
}

BodyResult<DataBody> ParseData(std::string_view body) {
  std::string error;
  std::optional<Json> doc = Object(body, &error);
  if (!doc) return Bad<DataBody>(error);
  std::optional<std::string> value = Text(*doc, "value", &error);
  if (!value) return Bad<DataBody>(error);
  return {DataBody{std::move(*value)}, {}};
}

BodyResult<SocialSignInBody> ParseSocialSignIn(std::string_view body) {
  const Json* doc = nullptr;
  std::optional<Json> holder;
  BodyResult<SocialSignInBody> r = SocialToken<SocialSignInBody>(body, &doc, &holder);
  // Must come before doc is used, which is still null after a failure.
  if (!r.Ok()) return r;
  auto create = doc->find("create");
  // An absent field keeps the struct's default, but an explicit null is refused because it is not
  // a boolean.
  if (create != doc->end()) {
    if (!create->is_boolean()) return Bad<SocialSignInBody>("\"create\" must be true or false");
    r.value->create = create->get<bool>();
  }
  return r;
}

BodyResult<LinkBody> ParseLink(std::string_view body) {
  const Json* doc = nullptr;
  std::optional<Json> holder;
  return SocialToken<LinkBody>(body, &doc, &holder);
}

BodyResult<SaveBody> ParseSave(std::string_view body) {
  std::string error;
  std::optional<Json> doc = Object(body, &error);
  if (!doc) return Bad<SaveBody>(error);
  // An integer too big even for uint64, such as 18446744073709551616, is parsed as floating point
  // and so fails the integer test.
  auto basedOn = doc->find("basedOn");
  // A whole number: 3.0 or "3" is a client fault better told than guessed.
  // (Past the int64 range reads as negative.)
  if (basedOn == doc->end() || !basedOn->is_number_integer() || basedOn->get<int64_t>() < 0)
    return Bad<SaveBody>("\"basedOn\" must be the version the save is based on: a whole number, 0 or more");
  auto save = doc->find("save");
  if (save == doc->end() || !save->is_object()) return Bad<SaveBody>("\"save\" must be a JSON object");
  // The save is written out afresh, not copied: spaces go, keys come out sorted and the last of
  // any duplicate keys wins, so {"b":1, "a":2} becomes {"a":2,"b":1}. The replace handler keeps
  // dump from throwing on invalid UTF-8.
  return {SaveBody{basedOn->get<int64_t>(), save->dump(-1, ' ', false, Json::error_handler_t::replace)}, {}};
}

}  // namespace pellumo::api
