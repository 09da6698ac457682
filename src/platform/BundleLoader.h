#pragma once
// Asset bundles: zip archives of named assets (a pack's PNG pictures and its "questions.txt",
// the icons and promotions pictures). A bundle is loaded under a name (a pack id as decimal
// text, "icons", "promos") and its entries are read by name; pictures are decoded by the caller.
// Loading reads only the archive's index, so it is cheap enough for the main thread; an entry
// is decompressed when it is read.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IAssetBundle {
 public:
  virtual ~IAssetBundle() = default;
  // The name it was loaded under.
  virtual const std::string& Name() const = 0;
  // Entry names as stored in the archive, in archive order (folders left out).
  virtual std::vector<std::string> EntryNames() const = 0;
  // An entry is found by its exact name, else by its name without extension (first in archive
  // order), so "cat" finds "cat.png".
  virtual bool Contains(std::string_view entry) const = 0;
  // The entry's size as its archive states it (checked when it is read); none when missing.
  virtual std::optional<std::uint64_t> EntrySize(std::string_view entry) const = 0;
  // The entry's bytes; nothing (with a reason when asked) when it is missing or unreadable.
  virtual std::optional<std::vector<std::uint8_t>> ReadBytes(std::string_view entry, std::string* error) const = 0;
  // The entry as text, bytes as they are (a leading UTF-8 byte-order mark removed).
  virtual std::optional<std::string> ReadText(std::string_view entry, std::string* error) const = 0;
};

class IBundleLoader {
 public:
  virtual ~IBundleLoader() = default;
  // Opens the file as the bundle `name`; null (with a reason) when the file is not a readable
  // archive or a bundle of that name is already loaded.
  virtual std::shared_ptr<IAssetBundle> LoadFromFile(std::string_view name, const std::string& path,
                                                     std::string* error) = 0;
  // The same for an archive already in memory (a download not yet written, a test fixture).
  virtual std::shared_ptr<IAssetBundle> LoadFromMemory(std::string_view name, std::vector<std::uint8_t> bytes,
                                                       std::string* error) = 0;
  // An archive in memory opened for reading only, under no name and not loaded: what a download
  // holds can be checked before it is kept. Safe on any thread (it touches none of the loader's
  // state); the bundle it gives is for that thread only.
  virtual std::shared_ptr<IAssetBundle> Inspect(std::vector<std::uint8_t> bytes, std::string* error) const = 0;
  // The loaded bundle of that name, or null.
  virtual std::shared_ptr<IAssetBundle> Find(std::string_view name) const = 0;
  virtual bool IsLoaded(std::string_view name) const = 0;
  // Forgets the bundle so the name can be loaded again (after a re-download); handles still
  // held stay readable. False when none of that name was loaded.
  virtual bool Unload(std::string_view name) = 0;
  virtual std::vector<std::string> LoadedNames() const = 0;
};

}  // namespace platform
