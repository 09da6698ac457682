#pragma once
// Brings the game's content to the device and keeps it there: seeds the persistent folder
// with the content shipped inside the app, fetches the online time, the catalogue and the
// icons and promotions bundles at start, and later the bundle of each pack the player
// obtains. Every downloaded file is checked against the catalogue's CRC before it is written
// (to a temporary file, renamed into place) and loaded. Requests use a pool of 16 slots.
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/BootupData.h"
#include "content/RequestType.h"
#include "framework/scene/Behaviour.h"
#include "framework/tasks/FrameTask.h"
#include "platform/WebRequests.h"

class Main;

// One slot of the request pool.
struct Request {
  std::shared_ptr<platform::IWebRequest> webRequest;
  RequestType type = RequestType::OnlineTime;
  std::string data;  // the address
  std::string crc;   // expected CRC text; empty for time and catalogue requests
  int failedCount = 0;  // failures of this slot over its whole life
  bool isActive = false;

  void Init(RequestType inType, std::string inData, std::string inCrc) {
    type = inType;
    data = std::move(inData);
    crc = std::move(inCrc);
    isActive = true;
  }
};

class DownloadManager : public ADVFramework::Behaviour {
 public:
  static constexpr double kPollSeconds = 0.1;
  static constexpr double kRequestLimitSeconds = 30;
  static constexpr int kMaxRetries = 3;

  BootupData bootupData;

  // Keeps the links, empties the boot list and the pool, and starts InitializeData.
  void Init(Main& inMain);
  // The bundle and its manifest, each in a free slot; with `isBootupRequest` the boot waits.
  void Download(const Bundle& bundle, RequestType requestType, bool isBootupRequest);
  Request* FindFreeRequest();
  // A request for the online time; none when every slot is busy.
  Request* GetOnlineTime();
  // The CRC-32 of the whole download, as 8 lower-case hex digits, equals the request's.
  bool IsAssetValid(std::span<const uint8_t> data, const Request& request) const;
  float GetDownloadProgress(RequestType type) const;
  bool IsBootUpRequestFinished() const { return bootList.empty() && !initializing; }

  const std::array<Request, 16>& Requests() const { return requests; }
  size_t BootListSize() const { return bootList.size(); }
  const std::string& TimeURL() const { return timeURL; }

  // The file name a download is written under: the address's last path segment, decoded; none
  // unless it is a plain name (not empty, not "." or "..", no separator, no NUL).
  static std::optional<std::string> FileNameFor(const std::string& url);

 private:
  ADVFramework::FrameTask InitializeData();
  ADVFramework::FrameTask DoRequest(Request* request);
  // What a finished transfer gives, by type; false when it could not be used.
  ADVFramework::FrameTask HandleSuccess(Request* request, bool* ok);
  void StartRequest(Request* request);
  void RemoveFromBootList(Request* request);
  bool IsInBootList(const Request* request) const;
  std::string PersistentPath(const std::string& name) const;

  Main* main = nullptr;
  std::vector<Request*> bootList;
  std::array<Request, 16> requests;
  std::string timeURL;
  bool initializing = false;
};
