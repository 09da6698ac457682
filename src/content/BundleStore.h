#pragma once
// What a system asks of the loaded bundles: whether one is loaded, loading one from the content
// folder, a pack's questions text, and the pictures. The AssetManager is the one.
#include <optional>
#include <string>
#include <vector>

#include "content/SpriteSource.h"

struct PackHeaderData;

class BundleStore : public SpriteSource {
 public:
  static constexpr const char* iconsBundleName = "icons";
  static constexpr const char* promosBundleName = "promos";

  virtual bool IsAssetLoaded(const std::string& bundleName) const = 0;
  // Loads the file `fileName` of the content folder as the bundle of that name; false when it
  // is missing or not a readable bundle.
  virtual bool ProcessBundle(const std::string& fileName, bool local) = 0;
  // The text "questions.txt" of that bundle; none when the bundle or the entry is missing.
  virtual std::optional<std::string> GetQuestionJSON(const std::string& bundleName) const = 0;
  // Loads the bundle of every pack of the headers that has a saved record or is an initial pack.
  virtual void LoadAllPacks(const std::vector<PackHeaderData>& packHeaders) = 0;

 protected:
  ~BundleStore() = default;
};
