// Links come from pushes and in-app messages: any text reads as a pack link (with a pack id only
// when the rest is a whole number) or another link, and only http and https links with a host
// count as web links.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "notifications/NotificationHandler.h"

namespace {

bool Digits(std::string_view s) {
  if (!s.empty() && s[0] == '-') s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view url(reinterpret_cast<const char*>(data), size);
  const NotificationHandler::DeepLink link = NotificationHandler::ReadDeepLink(url);
  const bool prefixed =
      url.substr(0, NotificationHandler::packLinkPrefix.size()) == NotificationHandler::packLinkPrefix;
  if ((link.type == DeepLinkType::Pack) != prefixed) std::abort();
  if (prefixed && link.rest != url.substr(NotificationHandler::packLinkPrefix.size())) std::abort();
  if (link.packId && !Digits(link.rest)) std::abort();
  if (link.packId && std::stoll(link.rest) != *link.packId) std::abort();
  if (NotificationHandler::IsWebLink(url)) {
    const std::string lower = Lower(url.substr(0, 8));
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) std::abort();
    for (char c : url)
      if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) std::abort();
    if (prefixed) std::abort();
  }
  constexpr int kLimit = 1000;
  if (auto coins = NotificationHandler::GiftCoins(url, kLimit);
      coins && (*coins < 0 || *coins > kLimit || !Digits(url)))
    std::abort();
  return 0;
}
