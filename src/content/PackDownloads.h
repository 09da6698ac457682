#pragma once
// What the pack system asks of the download manager: fetch a pack's bundle, and whether the
// content folder already holds it. The DownloadManager is the one.
#include <cstdint>
#include <optional>
#include <string>

#include "content/Bundle.h"
#include "content/RequestType.h"

class PackDownloads {
 public:
  virtual void Download(const Bundle& bundle, RequestType requestType, bool isBootupRequest,
                        std::optional<int64_t> packId = std::nullopt) = 0;
  virtual bool HoldsBundle(const Bundle& bundle, const std::string& name) const = 0;

 protected:
  ~PackDownloads() = default;
};
