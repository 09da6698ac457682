#pragma once
// What each route's JSON body says, read without any transport: the text a client sent becomes
// the fields the route acts on, or the reason for its 400. The server and the fuzz target both
// use these, so whatever a client can send has been through them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellumo::api {

// Deeper nesting than this is refused: the save is written back out by recursion.
inline constexpr int kMaxBodyDepth = 64;
inline constexpr size_t kMaxDeviceIdLength = 128;
inline constexpr size_t kMaxSocialTokenLength = 4096;

template <class T>
struct BodyResult {
  std::optional<T> value;
  std::string error;  // the 400's reason when there is no value
  bool Ok() const { return value.has_value(); }
};

struct DeviceSignInBody {
  std::string deviceId;  // 1 to kMaxDeviceIdLength printable ASCII characters, no spaces
};
struct RefreshBody {
  std::string refreshToken;
};
struct DataBody {
  std::string value;
};
struct SocialSignInBody {
  std::string accessToken;  // the social network's, 1 to kMaxSocialTokenLength characters
  bool create = false;      // absent: false
};
struct LinkBody {
  std::string accessToken;
};
struct SaveBody {
  int64_t basedOn = 0;  // 0: the client has no cloud save yet
  std::string save;     // the save object, compact JSON text
};

BodyResult<DeviceSignInBody> ParseDeviceSignIn(std::string_view body);
BodyResult<RefreshBody> ParseRefresh(std::string_view body);
BodyResult<DataBody> ParseData(std::string_view body);
BodyResult<SocialSignInBody> ParseSocialSignIn(std::string_view body);
BodyResult<LinkBody> ParseLink(std::string_view body);
BodyResult<SaveBody> ParseSave(std::string_view body);

}  // namespace pellumo::api
