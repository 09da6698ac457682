#include "online/OnlineHandler.h"

#include <string>

#include "core/ADV.h"
#include "data/SaveDataManager.h"
#include "framework/json/Record.h"
#include "online/OnlineHost.h"
#include "platform/Checksum.h"

namespace {

namespace Json = ADVFramework::Json;

struct TimeReply {
  int64_t time = 0;
  ADV_FIELDS(TimeReply, time)
};

struct SaveReply {
  int64_t version = 0;
  int64_t savedAt = 0;
  OnlineData save;
  ADV_FIELDS(SaveReply, version, savedAt, save)
};

struct UploadReply {
  int64_t version = 0;
  int64_t current = 0;  // a stale upload's answer: the version to merge with
  ADV_FIELDS(UploadReply, version, current)
};

struct VersionEntry {
  int64_t version = 0;
  int64_t savedAt = 0;
  int64_t size = 0;
  ADV_FIELDS(VersionEntry, version, savedAt, size)
};
struct VersionList {
  int64_t current = 0;
  std::vector<VersionEntry> versions;
  ADV_FIELDS(VersionList, current, versions)
};
}  // namespace

void OnlineHandler::RequestTime() {
  freshTime = false;
  ApiClient::Call call;
  call.path = "/time";
  call.slot = "time";
  // Each check asks once; the content server's time stands in when this one does not answer.
  call.once = true;
  call.done = [this](const ApiAnswer& answer) {
    std::optional<TimeReply> reply = answer.status == 200 ? Json::FromJson<TimeReply>(answer.body) : std::nullopt;
    if (!reply || reply->time <= 0) return;
    freshTime = true;
    if (host) host->SetApiTime(reply->time);
  };
  api.Send(std::move(call));
}

void OnlineHandler::OnSignedIn(bool accountChanged) {
  if (accountChanged) {
    // Another account's cloud: merged into this device's state, then uploaded there.
    synced = false;
    syncing = false;  // a download for the old account was dropped with its session
    KeepCloudVersion(0);
    uploadedDigest.clear();  // what went to the old account is not on this one
    ADV::Save().SetString(kCloudDigestKey, "");
  } else if (!synced) {
    cloudVersion = 0;
    const std::string kept = ADV::Save().GetString(kCloudVersionKey);
    Json::detail::ParseInteger(kept, cloudVersion);
  }
  syncWanted = true;
  StartSync();
}

void OnlineHandler::Update(float dtSec) {
  if (syncRetryIn > 0 && (syncRetryIn -= dtSec) <= 0) syncWanted = true;
  if (syncWanted) StartSync();
  api.Update(dtSec);
}

void OnlineHandler::RetrySyncLater() {
  // A cloud copy that could not be read (or a refusal) is never uploaded over: the sync is
  // tried again after a while, and the uploads wait for it.
  uploadWanted = true;
  syncRetryIn = kSyncRetrySeconds;
}

void OnlineHandler::StartSync() {
  if (synced || syncing || !host || !host->CloudSaveReady()) return;
  syncWanted = false;
  // The first sync: whatever the cloud holds is merged in before anything is uploaded.
  syncing = true;
  Download(0, [this](bool ok) {
    syncing = false;
    if (!ok) return RetrySyncLater();
    synced = true;
    uploadWanted = false;
    UploadCloudSave();
  });
}

void OnlineHandler::Download(int64_t version, std::function<void(bool)> done) {
  ApiClient::Call call;
  call.path = version > 0 ? "/cloud/save/" + std::to_string(version) : "/cloud/save";
  call.auth = ApiClient::Auth::Session;
  call.done = [this, version, done = std::move(done)](const ApiAnswer& answer) {
    if (answer.status == 404 && version == 0) {
      KeepCloudVersion(0);  // nothing in the cloud yet
      return done(true);
    }
    std::string error;
    std::optional<SaveReply> reply =
        answer.status == 200 ? Json::FromJson<SaveReply>(answer.body, &error) : std::nullopt;
    if (!reply || reply->version <= 0) {
      ADV::Log(ADVLogType::MgrOnline, "Cloud save: the download was refused ({0} {1}{2})", answer.status, answer.error,
               error);
      return done(false);
    }
    if (host) host->MergeCloudSave(reply->save);
    // A chosen older version is merged in; the base stays the newest, which the next upload names.
    if (version == 0) KeepCloudVersion(reply->version);
    done(true);
  };
  api.Send(std::move(call));
}

void OnlineHandler::UploadCloudSave() {
  if (!synced || !host) {
    uploadWanted = true;
    return;
  }
  ApiClient::Call call;
  call.method = "PUT";
  call.path = "/cloud/save";
  call.auth = ApiClient::Auth::Session;
  call.slot = "cloud-upload";
  std::string document = Json::ToJson(host->CloudSaveSnapshot());
  const std::string digest = platform::DigestHex(document);
  if (uploadedDigest.empty()) uploadedDigest = ADV::Save().GetString(kCloudDigestKey);
  if (!digest.empty() && uploadedDigest == std::to_string(cloudVersion) + ":" + digest) {
    ++unchanged;
    return;
  }
  call.body = "{\"basedOn\":" + std::to_string(cloudVersion) + ",\"save\":" + document + "}";
  call.done = [this, digest](const ApiAnswer& answer) { OnUploadAnswer(answer, digest); };
  api.Send(std::move(call));
}

void OnlineHandler::OnUploadAnswer(const ApiAnswer& answer, const std::string& digest) {
  std::optional<UploadReply> reply = Json::FromJson<UploadReply>(answer.body);
  if (answer.status == 200 && reply && reply->version > 0) {
    ++uploads;
    KeepCloudVersion(reply->version);
    uploadedDigest = digest.empty() ? "" : std::to_string(reply->version) + ":" + digest;
    ADV::Save().SetString(kCloudDigestKey, uploadedDigest);
    return;
  }
  if (answer.status == 409 && answer.error == "stale") {
    // Another device saved first: its copy is merged in, and the merged state goes up on top.
    ADV::Log(ADVLogType::MgrOnline, "Cloud save: version {0} is stale; merging the current one", cloudVersion);
    synced = false;
    syncing = true;
    Download(0, [this](bool ok) {
      syncing = false;
      if (!ok) return RetrySyncLater();
      synced = true;
      UploadCloudSave();
    });
    return;
  }
  ADV::Log(ADVLogType::MgrOnline, "Cloud save: the upload was refused ({0} {1})", answer.status, answer.error);
}

void OnlineHandler::RestoreCloudSave(int64_t version, std::function<void(bool)> done) {
  Download(version, std::move(done));
}

void OnlineHandler::ListCloudSaves(std::function<void(bool, const std::vector<CloudSaveVersion>&)> done) {
  ApiClient::Call call;
  call.path = "/cloud/saves";
  call.auth = ApiClient::Auth::Session;
  call.done = [done = std::move(done)](const ApiAnswer& answer) {
    std::optional<VersionList> list = answer.status == 200 ? Json::FromJson<VersionList>(answer.body) : std::nullopt;
    std::vector<CloudSaveVersion> versions;
    if (list)
      for (const VersionEntry& e : list->versions) versions.push_back({e.version, e.savedAt, e.size});
    done(list.has_value(), versions);
  };
  api.Send(std::move(call));
}

void OnlineHandler::KeepCloudVersion(int64_t version) {
  cloudVersion = version;
  ADV::Save().SetString(kCloudVersionKey, std::to_string(version));
}
