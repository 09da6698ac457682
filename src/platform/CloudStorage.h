#pragma once
// The cloud object store that holds the cloud-save files: upload an object, list its stored
// versions, download one of them. Every call answers through its callback exactly once, on the
// main thread, inside Poll() (never within the call itself).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Either an identity pool (temporary credentials fetched by the implementation) or a fixed
// access key pair; the pool wins when both are set.
struct CloudCredentials {
  std::string region;  // e.g. "us-east-1"
  std::string identityPoolId;
  std::string accessKeyId;
  std::string secretKey;
};

struct CloudObjectVersion {
  std::string versionId;
  std::int64_t lastModifiedUnix = 0;  // Unix seconds
  std::uint64_t size = 0;             // bytes
  bool isLatest = false;
};

struct CloudUploadResult {
  bool ok = false;
  std::string versionId;  // of the new version; empty when the store keeps no versions
  std::string error;
};

struct CloudDownloadResult {
  bool ok = false;
  std::vector<std::uint8_t> bytes;
  std::string error;  // a missing object or version is a failure
};

struct CloudVersionList {
  bool ok = false;
  std::vector<CloudObjectVersion> versions;  // newest first
  std::string error;
};

class ICloudStorage {
 public:
  virtual ~ICloudStorage() = default;
  // Sets the account used by every later call; false (with a reason) when it is unusable.
  virtual bool Configure(const CloudCredentials& credentials, std::string* error) = 0;
  // Stores `bytes` as `bucket`/`key`, a new version when the bucket keeps versions.
  virtual void Upload(const std::string& bucket, const std::string& key, std::vector<std::uint8_t> bytes,
                      const std::string& contentType, std::function<void(const CloudUploadResult&)> done) = 0;
  // Fetches a version of the object; an empty versionId fetches the latest.
  virtual void Download(const std::string& bucket, const std::string& key, const std::string& versionId,
                        std::function<void(const CloudDownloadResult&)> done) = 0;
  // Lists the stored versions of the object; an empty list when there is none.
  virtual void ListVersions(const std::string& bucket, const std::string& key,
                            std::function<void(const CloudVersionList&)> done) = 0;
  // Runs the callbacks whose answers arrived since the last call; the frame loop calls it once
  // a frame.
  virtual void Poll() = 0;
};

}  // namespace platform
