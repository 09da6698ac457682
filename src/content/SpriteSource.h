#pragma once
// Where a record asks whether a picture is there: a bundle's picture by name. The asset
// manager is one.
#include <string>

class SpriteSource {
 public:
  virtual bool HasSprite(const std::string& bundleName, const std::string& spriteName) const = 0;

 protected:
  ~SpriteSource() = default;
};
