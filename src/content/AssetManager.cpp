/*
 * Loads bundles through the platform's bundle loader and reads pictures and texts out of them by
 * name. The loader holds the bundles; what is kept here is a counter that tells readers to look
 * again. Loads by pack, by file name or by path all end in LoadBundleFile, and picture reads,
 * including those by texture key, end in GetSprite. Without a loader, loads fail and lookups find
 * nothing.
 */
#include "content/AssetManager.h"

#include <filesystem>
#include <system_error>

#include "content/ContentLimits.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/GameParameter.h"
#include "core/SystemHost.h"
#include "framework/log/Logger.h"
#include "packs/Pack.h"
#include "packs/PackHeaderData.h"

namespace {

// May be null, so each caller checks the result before using it.
platform::IBundleLoader* Loader() { return ADVFramework::AppManager::Platform().bundles; }

}  // namespace

void AssetManager::Init(SystemHost& inMain) { main = &inMain; }

std::string AssetManager::ContentFolder() {
  // The platform's folders must be set before the first call.
  return (std::filesystem::path(ADVFramework::AppManager::Platform().folders->PersistentDataPath()) /
          GameParameter::CONTENT_FOLDER)
      .string();
}

std::string AssetManager::ContentPath(const std::string& fileName) {
  return (std::filesystem::path(ContentFolder()) / fileName).string();
}

void AssetManager::LoadAllPacks(const std::vector<PackHeaderData>& packHeaders) {
  for (const PackHeaderData& header : packHeaders) {
    const bool saved = ADV::Save().HasKey(Pack::SaveKey(header.packId));
    if (!saved && !header.isInitialPack()) continue;
    const std::string name = std::to_string(header.packId);
    std::error_code ec;
    // Pack 12 is the file "12", loaded as bundle "12". An absent file, or an error while looking
    // for it, skips the pack quietly; a failed load is logged and the loop goes on.
    if (std::filesystem::exists(ContentPath(name), ec)) ProcessBundle(name, true);
  }
}

bool AssetManager::ProcessBundle(const std::string& fileName, bool local) {
  return LoadBundleFile(fileName, ContentPath(fileName));
}

bool AssetManager::LoadBundleFile(const std::string& bundleName, const std::string& path) {
  platform::IBundleLoader* loader = Loader();
  if (!loader) return false;
  // A re-downloaded bundle replaces the one loaded before.
  if (loader->IsLoaded(bundleName)) loader->Unload(bundleName);
  std::string error;
  // Counted before the outcome is known: even if the load fails, the earlier bundle has already
  // been unloaded, so pictures may have changed.
  ++loadedVersion_;
  if (!loader->LoadFromFile(bundleName, path, &error)) {
    ADV::Log(ADVLogType::MgrDownload, "AssetManager cannot load {0}: {1}", bundleName, error);
    return false;
  }
  return true;
}

bool AssetManager::IsAssetLoaded(const std::string& bundleName) const {
  return Loader() && Loader()->IsLoaded(bundleName);
}

void AssetManager::UnloadBundle(const std::string& bundleName) {
  ++loadedVersion_;
  if (Loader()) Loader()->Unload(bundleName);
}

std::optional<std::string> AssetManager::GetQuestionJSON(const std::string& bundleName) const {
  auto bundle = Loader() ? Loader()->Find(bundleName) : nullptr;
  if (!bundle) return std::nullopt;
  std::string error;
  // Looked at before it is read: a bundle on disk may be older than the limits.
  std::optional<std::string> text;
  // An empty string from CheckQuestionsSize means the size is within the limits. With no size to
  // check, ReadText is tried and its failure logged; a refused entry is never read, so `text`
  // stays empty.
  if (auto size = bundle->EntrySize("questions.txt");
      size && !(error = ContentLimits::CheckQuestionsSize(*size)).empty())
    ADVFramework::Logger::Error(platform::ErrorCategory::Content, "bundle {0}: questions.txt refused: {1}", bundleName,
                                error);
  else if (!(text = bundle->ReadText("questions.txt", &error)))
    ADV::Log(ADVLogType::MgrDownload, "AssetManager {0}: questions.txt: {1}", bundleName, error);
  return text;
}

std::optional<std::vector<uint8_t>> AssetManager::GetSprite(const std::string& bundleName,
                                                            const std::string& spriteName) const {
  auto bundle = Loader() ? Loader()->Find(bundleName) : nullptr;
  if (!bundle || spriteName.empty()) return std::nullopt;
  // No error text is asked for, so a missing picture goes unlogged, unlike missing questions.
  return bundle->ReadBytes(spriteName, nullptr);
}

bool AssetManager::HasSprite(const std::string& bundleName, const std::string& spriteName) const {
  auto bundle = Loader() ? Loader()->Find(bundleName) : nullptr;
  return bundle && !spriteName.empty() && bundle->Contains(spriteName);
}

namespace {
// Shared by SpriteKey and SpriteForKey, so that the keys one makes are recognised by the other.
constexpr std::string_view kSpritePrefix = "bundle:";
}

std::string AssetManager::SpriteKey(const std::string& bundleName, const std::string& spriteName) {
  return std::string(kSpritePrefix) + bundleName + "/" + spriteName;
}

std::optional<std::vector<uint8_t>> AssetManager::SpriteForKey(const std::string& key) const {
  if (key.rfind(kSpritePrefix, 0) != 0) return std::nullopt;
  const std::string rest = key.substr(kSpritePrefix.size());
  // The first slash splits the key: "icons/pack_1" gives bundle "icons" and picture "pack_1". A
  // picture name may hold further slashes, a bundle name may not.
  const size_t slash = rest.find('/');
  if (slash == std::string::npos) return std::vector<uint8_t>{};
  auto bytes = GetSprite(rest.substr(0, slash), rest.substr(slash + 1));
  // Empty bytes rather than nothing: the key is a bundle's, but its picture cannot be had yet.
  return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
}

std::optional<std::vector<uint8_t>> AssetManager::GetIcon(const std::string& spriteName) const {
  return GetSprite(iconsBundleName, spriteName);
}

std::optional<std::vector<uint8_t>> AssetManager::GetCrossPromoImage(const std::string& spriteName) const {
  return GetSprite(promosBundleName, spriteName);
}
