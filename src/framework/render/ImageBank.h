#pragma once
// Pictures the game made or read itself (a question's picture from its pack bundle), under a
// key that an Image's `sprite` names. The platform's renderer knows only files and bytes handed
// to it; the host hands it what is here (new keys only, by the bank's version) before it draws.
// Bytes are any format the renderer reads (PNG). Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ADVFramework {

class ImageBank {
 public:
  using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

  // Keeps `bytes` under `key`. A key keeps the first bytes it was given: a picture is named by
  // where it came from, so new bytes come under a new key (renderers cache by key).
  void Put(const std::string& key, std::vector<uint8_t> bytes) {
    if (images_.count(key)) return;
    images_.emplace(key, std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
    ++version_;
  }
  bool Has(std::string_view key) const { return images_.find(key) != images_.end(); }
  Bytes Get(std::string_view key) const {
    auto it = images_.find(key);
    return it == images_.end() ? nullptr : it->second;
  }
  // Grows with every new key.
  uint64_t Version() const { return version_; }
  const std::map<std::string, Bytes, std::less<>>& All() const { return images_; }

 private:
  std::map<std::string, Bytes, std::less<>> images_;
  uint64_t version_ = 0;
};

}  // namespace ADVFramework
