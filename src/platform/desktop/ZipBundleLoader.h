#pragma once
// Asset bundles as zip archives, read with libzip. Entries are only ever read into memory by
// name, never extracted to paths.
//
// A bundle comes from the network, so an archive is refused at load, whole, when it is not one
// a bundle build would produce: libzip finds it inconsistent (ZIP_CHECKCONS), two entries share
// a name or their stored ranges overlap (one compressed stream read under several names), a
// stated size is absurd (see ZipBundleLimits), or a name is empty, absolute, has a ".." part, a
// backslash or a NUL byte. Reading an entry checks its CRC (libzip) and that exactly the stated
// size came out, so a damaged entry fails alone while the others still read.
//
// Thread safety: main thread only. libzip archives are not safe to share between threads, and
// the loader and its bundles do no locking.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BundleLoader.h"

namespace platform::desktop {

struct ZipBundleLimits {
  std::uint64_t maxEntryBytes = 64ull << 20;   // uncompressed size of one entry
  std::uint64_t maxTotalBytes = 256ull << 20;  // uncompressed size of all entries
  // Entries larger than ratioCheckAboveBytes may not expand more than maxCompressionRatio:1.
  std::uint64_t maxCompressionRatio = 1000;
  std::uint64_t ratioCheckAboveBytes = 1ull << 20;
};

class ZipBundleLoader final : public IBundleLoader {
 public:
  const ZipBundleLimits& Limits() const { return limits_; }
  explicit ZipBundleLoader(ZipBundleLimits limits = {});
  ~ZipBundleLoader() override;

  // The file stays open while the bundle lives: a file renamed over it later (a re-download)
  // does not change what an old handle reads.
  std::shared_ptr<IAssetBundle> LoadFromFile(std::string_view name, const std::string& path,
                                             std::string* error) override;
  std::shared_ptr<IAssetBundle> LoadFromMemory(std::string_view name, std::vector<std::uint8_t> bytes,
                                               std::string* error) override;
  std::shared_ptr<IAssetBundle> Inspect(std::vector<std::uint8_t> bytes, std::string* error) const override;
  std::shared_ptr<IAssetBundle> Find(std::string_view name) const override;
  bool IsLoaded(std::string_view name) const override;
  bool Unload(std::string_view name) override;
  std::vector<std::string> LoadedNames() const override;  // in name order

 private:
  ZipBundleLimits limits_;
  std::map<std::string, std::shared_ptr<IAssetBundle>, std::less<>> loaded_;
};

}  // namespace platform::desktop
