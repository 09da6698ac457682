#pragma once
// Where a link the game was handed goes ("vexo://openPack:" and a pack id). The notification
// handler is the one.
#include <string>

class DeepLinks {
 public:
  virtual void ParseDeepLinkData(const std::string& url, bool fromPushNotification) = 0;

 protected:
  ~DeepLinks() = default;
};
