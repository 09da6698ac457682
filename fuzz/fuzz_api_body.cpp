// The API server's request bodies come from anyone who can reach it: any text is read as every
// route's body without a crash, and what is accepted holds what the routes count on: a device id
// and a social token of printable characters within their bounds, a base version of 0 or more,
// and a save that is a JSON object written back in the same form it reads as.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "RequestBodies.h"

namespace {

using pellumo::api::kMaxDeviceIdLength;
using pellumo::api::kMaxSocialTokenLength;

bool Printable(std::string_view text, size_t maxLength) {
  if (text.empty() || text.size() > maxLength) return false;
  for (char c : text)
    if (c <= ' ' || c >= 127) return false;
  return true;
}

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  using namespace pellumo::api;

  auto device = ParseDeviceSignIn(body);
  Require(device.Ok() != !device.error.empty());
  if (device.Ok()) Require(Printable(device.value->deviceId, kMaxDeviceIdLength));

  auto refresh = ParseRefresh(body);
  Require(refresh.Ok() != !refresh.error.empty());
  auto value = ParseData(body);
  Require(value.Ok() != !value.error.empty());

  auto social = ParseSocialSignIn(body);
  Require(social.Ok() != !social.error.empty());
  if (social.Ok()) Require(Printable(social.value->accessToken, kMaxSocialTokenLength));
  auto link = ParseLink(body);
  Require(link.Ok() != !link.error.empty());
  if (link.Ok()) Require(Printable(link.value->accessToken, kMaxSocialTokenLength));

  auto save = ParseSave(body);
  Require(save.Ok() != !save.error.empty());
  if (save.Ok()) {
    Require(save.value->basedOn >= 0);
    // The stored text is spliced into replies as it is: it must be one JSON object, and stable.
    nlohmann::json again = nlohmann::json::parse(save.value->save, nullptr, /*allow_exceptions=*/false);
    Require(again.is_object());
    Require(again.dump() == save.value->save);
  }
  return 0;
}
