#pragma once
// The bundles the game has loaded, by name: "icons" (pack icons, previews, sticker pictures),
// "promos" (promotion pictures) and each pack's bundle under its id. Bundles are files of the
// content folder (inside the persistent folder); their pictures and texts are read by name,
// never extracted.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/BundleStore.h"

class SystemHost;
struct PackHeaderData;

class AssetManager : public BundleStore {
 public:
  void Init(SystemHost& inMain);
  // The folder of the shipped and downloaded content, and a file in it.
  static std::string ContentFolder();
  static std::string ContentPath(const std::string& fileName);
  // Loads the bundle of every pack of the catalogue's headers that has a saved record or is an
  // initial pack.
  void LoadAllPacks(const std::vector<PackHeaderData>& packHeaders) override;
  // The text "questions.txt" of that bundle; none when the bundle or the entry is missing.
  std::optional<std::string> GetQuestionJSON(const std::string& bundleName) const override;
  std::optional<std::vector<uint8_t>> GetIcon(const std::string& spriteName) const;
  std::optional<std::vector<uint8_t>> GetCrossPromoImage(const std::string& spriteName) const;
  std::optional<std::vector<uint8_t>> GetSprite(const std::string& bundleName, const std::string& spriteName) const;
  bool HasSprite(const std::string& bundleName, const std::string& spriteName) const override;
  // The texture key an Image shows a bundle's picture by ("bundle:icons/pack_1"); the renderer
  // asks SpriteForKey for its bytes when it first draws it.
  static std::string SpriteKey(const std::string& bundleName, const std::string& spriteName);
  // For a key made by SpriteKey: the picture's bytes, or empty while its bundle (or the picture)
  // is not loaded. Nothing for any other key.
  std::optional<std::vector<uint8_t>> SpriteForKey(const std::string& key) const;
  // Loads the file `fileName` of the content folder as the bundle of that name, replacing
  // one loaded before; false (logged) when it is missing or not a readable bundle.
  bool ProcessBundle(const std::string& fileName, bool local) override;
  // Loads the file at `path` as the bundle `bundleName`, replacing one loaded before.
  bool LoadBundleFile(const std::string& bundleName, const std::string& path);
  bool IsAssetLoaded(const std::string& bundleName) const override;
  void UnloadBundle(const std::string& bundleName);
  // Grows with every bundle loaded or unloaded: pictures that had no bytes may have them now.
  uint64_t LoadedVersion() const { return loadedVersion_; }

 private:
  SystemHost* main = nullptr;
  uint64_t loadedVersion_ = 0;
};
