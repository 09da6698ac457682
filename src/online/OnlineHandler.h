#pragma once
// The client of the game's web API: the server's time and the cloud save, over one ApiClient
// (which the backend's profile signs in with).
//
// The cloud save is versioned on the server: each upload names the version this device last
// synced with, and a stale one is refused (409). Then the current copy is downloaded, merged into
// the live state (never put in its place) and uploaded again on the new version. Nothing is
// uploaded before a first download-and-merge after the sign-in, so a fresh install cannot
// overwrite progress kept in the cloud.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "online/ApiClient.h"

class SystemHost;
class OnlineHost;

struct CloudSaveVersion {
  int64_t version = 0;
  int64_t savedAt = 0;  // server time, Unix seconds
  int64_t size = 0;     // bytes
};

class OnlineHandler {
 public:
  // The store's key of the cloud version this device last synced with.
  static constexpr const char* kCloudVersionKey = "cloudSaveVersion";
  // The store's key of "VERSION:DIGEST" of the document this device last uploaded: the same
  // document on the same version is not sent again (a new version of nothing new would push a
  // kept older one out).
  static constexpr const char* kCloudDigestKey = "cloudSaveDigest";
  static constexpr float kSyncRetrySeconds = 30;

  void Init(SystemHost& inMain) { main = &inMain; }
  void SetHost(OnlineHost& inHost) { host = &inHost; }
  void Update(float dtSec);
  ApiClient& Api() { return api; }

  // Asks the API's GET /time; the answer goes to the host.
  void RequestTime();
  // True once the API answered a time since the last RequestTime.
  bool HasFreshTime() const { return freshTime; }

  // A session began (a first sign-in, or a switch of account): download, merge, then upload.
  void OnSignedIn(bool accountChanged);
  // Uploads the live state (on pause, after a pack is finished). Before the first sync it waits
  // for it; offline it waits in the queue, the newest replacing an older one.
  void UploadCloudSave();
  // Downloads a version (0: the newest) and merges it; `done(true)` once merged and saved.
  void RestoreCloudSave(int64_t version, std::function<void(bool)> done);
  // The cloud's versions, newest first; `done(false, {})` when the API did not answer so.
  void ListCloudSaves(std::function<void(bool, const std::vector<CloudSaveVersion>&)> done);

  int64_t CloudVersion() const { return cloudVersion; }
  bool Synced() const { return synced; }
  int Uploads() const { return uploads; }             // uploads the server took this run
  int UnchangedUploads() const { return unchanged; }  // uploads not sent: nothing new this run

 private:
  void Download(int64_t version, std::function<void(bool)> done);
  void KeepCloudVersion(int64_t version);
  void StartSync();
  void RetrySyncLater();
  void OnUploadAnswer(const ApiAnswer& answer, const std::string& digest);

  SystemHost* main = nullptr;
  OnlineHost* host = nullptr;
  ApiClient api;
  bool freshTime = false;
  bool synced = false;
  bool syncing = false;
  bool syncWanted = false;  // signed in before the game had loaded its state
  float syncRetryIn = 0;    // seconds until a failed sync is tried again; 0: none due
  bool uploadWanted = false;
  int64_t cloudVersion = 0;
  std::string uploadedDigest;  // kCloudDigestKey's value
  int uploads = 0;
  int unchanged = 0;
};
