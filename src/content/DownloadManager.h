#pragma once
// Brings the game's content to the device and keeps it there: seeds the content folder (inside
// the persistent folder) with the content shipped inside the app, fetches the online time, the
// catalogue and the icons and promotions bundles at start, and later the bundle of each pack the
// player obtains. Every downloaded file is checked against the catalogue's CRC before it is
// written (atomically and durably) and loaded, under the name the game loads it by, which comes
// from the request and never from the address. Requests use a pool of 16 slots. The game is
// reached only through ContentHost.
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/BootupData.h"
#include "content/ContentHost.h"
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
  // Files only: the name it is written and loaded by ("icons", "7", "7.manifest"...).
  std::string fileName;
  // Asset and its manifest: the pack whose bundle it is.
  std::optional<int64_t> packId;

  void Init(RequestType inType, std::string inData, std::string inCrc) {
    type = inType;
    data = std::move(inData);
    crc = std::move(inCrc);
    fileName.clear();
    packId.reset();
    isActive = true;
  }
};

class DownloadManager : public ADVFramework::Behaviour {
 public:
  static constexpr double kPollSeconds = 0.1;
  static constexpr double kRequestLimitSeconds = 30;
  static constexpr int kMaxRetries = 3;
  // With a catalogue on disk, the boot goes on after this long whatever the network does.
  static constexpr double kBootDeadlineSeconds = 5;

  BootupData bootupData;

  // Keeps the links, moves the files of an older install into the content folder, empties the
  // boot list and the pool, and starts InitializeData and the boot deadline.
  void Init(Main& inMain);
  void Init(ContentHost& inHost);
  // The bundle and its manifest, each in a free slot; with `isBootupRequest` the boot waits.
  // `requestType` names the files: Icons "icons", Promos "promos", Asset the pack id (which it
  // needs); each manifest adds ".manifest". An address that is not http or https, or whose last
  // segment is not that name, is refused.
  void Download(const Bundle& bundle, RequestType requestType, bool isBootupRequest,
                std::optional<int64_t> packId = std::nullopt);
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

  // The address's last path segment, decoded; none unless it is a plain name (not empty, not "."
  // or "..", no separator, no NUL). A download is accepted only when this is the name it is
  // written under.
  static std::optional<std::string> FileNameFor(const std::string& url);
  // Whether an address from the catalogue may be followed: http or https only.
  static bool IsRemoteAddress(const std::string& url);
  // Whether a name is one the content folder holds: "icons", "promos", a pack id, each with or
  // without ".manifest", and "bootupData.txt".
  static bool IsContentFileName(const std::string& name);

 private:
  ADVFramework::FrameTask InitializeData();
  ADVFramework::FrameTask BootDeadline();
  // Once per install: content files from the persistent folder's top into the content folder;
  // and temporary files a crash left behind go.
  void PrepareContentFolder();
  // A free slot set up for one file of a bundle; none (logged) when the address is refused or
  // every slot is busy.
  Request* TakeFileRequest(RequestType type, const std::string& url, const std::string& crc,
                           const std::string& fileName, std::optional<int64_t> packId);
  // After the boot: what arrives no longer holds it.
  bool BootIsOver() const;
  ADVFramework::FrameTask DoRequest(Request* request);
  // What a finished transfer gives, by type; false when it could not be used.
  ADVFramework::FrameTask HandleSuccess(Request* request, bool* ok);
  void StartRequest(Request* request);
  void RemoveFromBootList(Request* request);
  bool IsInBootList(const Request* request) const;

  ContentHost* host = nullptr;
  std::vector<Request*> bootList;
  std::array<Request, 16> requests;
  std::string timeURL;
  bool initializing = false;
  bool bootDeadlinePassed = false;
  bool hasLocalCatalogue = false;
};
