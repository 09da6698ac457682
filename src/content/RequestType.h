#pragma once
// Kinds of download requests; a set of them is a bit mask (OnlineTime is 0 and so matches no
// mask but its own).
enum class RequestType : int { OnlineTime = 0, BootupData = 1, Asset = 2, AssetManifest = 4, Icons = 8, Promos = 16 };

constexpr RequestType operator|(RequestType a, RequestType b) {
  return static_cast<RequestType>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool SharesBit(RequestType a, RequestType b) { return (static_cast<int>(a) & static_cast<int>(b)) != 0; }

// The member name ("Asset").
constexpr const char* RequestTypeName(RequestType t) {
  switch (t) {
    case RequestType::OnlineTime:
      return "OnlineTime";
    case RequestType::BootupData:
      return "BootupData";
    case RequestType::Asset:
      return "Asset";
    case RequestType::AssetManifest:
      return "AssetManifest";
    case RequestType::Icons:
      return "Icons";
    case RequestType::Promos:
      return "Promos";
  }
  return "";
}
