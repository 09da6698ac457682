#pragma once
// The bundles the game has loaded: the icons, the promotions, and pack bundles by pack id.
#include <string>

class Main;

class AssetManager {
 public:
  static constexpr const char* iconsBundleName = "icons";
  static constexpr const char* promosBundleName = "promos";

  void Init(Main& inMain);

 private:
  Main* main = nullptr;
};
