#pragma once
// What the web API's client asks of the running game: the cloud-save document as it stands, a
// downloaded one merged into the live state (saved locally), and the server's time.
#include <cstdint>

#include "data/OnlineData.h"

class OnlineHost {
 public:
  // The live state is loaded (the catalogue installed, the packs read): before, nothing is synced.
  virtual bool CloudSaveReady() const = 0;
  virtual OnlineData CloudSaveSnapshot() = 0;
  virtual void MergeCloudSave(const OnlineData& cloud) = 0;
  virtual void SetApiTime(int64_t unixSeconds) = 0;

 protected:
  ~OnlineHost() = default;
};
