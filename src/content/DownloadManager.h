#pragma once
// Brings the game's content to the device and keeps it there: seeds the content folder (inside
// the persistent folder) with the content shipped inside the app, fetches the online time, the
// catalogue and the icons and promotions bundles at start, and later the bundle of each pack the
// player obtains. Every downloaded file is checked against the catalogue's CRC before it is
// written (atomically and durably) and loaded, under the name the game loads it by, which comes
// from the request and never from the address. Requests use a pool of 16 slots. The game is
// reached only through ContentHost.
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/BootupData.h"
#include "content/ContentHost.h"
#include "content/DownloadFailure.h"
#include "content/PackDownloads.h"
#include "content/RequestType.h"
#include "framework/scene/Behaviour.h"
#include "framework/tasks/FrameTask.h"
#include "platform/WebRequests.h"

// One slot of the request pool.
struct Request {
  std::shared_ptr<platform::IWebRequest> webRequest;
  RequestType type = RequestType::OnlineTime;
  std::string data;     // the address
  std::string crc;      // expected CRC text; empty for time and catalogue requests
  int failedCount = 0;  // failures of this slot over its whole life
  bool isActive = false;
  // Files only: the name it is written and loaded by ("icons", "7", "7.manifest"...).
  std::string fileName;
  // Asset and its manifest: the pack whose bundle it is.
  std::optional<int64_t> packId;
  // Why the last attempt did not give a usable file.
  DownloadFailure failure = DownloadFailure::Unknown;

  void Init(RequestType inType, std::string inData, std::string inCrc) {
    type = inType;
    data = std::move(inData);
    crc = std::move(inCrc);
    fileName.clear();
    packId.reset();
    failure = DownloadFailure::Unknown;
    isActive = true;
  }
};

class DownloadManager : public ADVFramework::Behaviour, public PackDownloads {
 public:
  static constexpr double kRequestLimitSeconds = 30;
  // A first start's copy of the shipped files takes at most this much of a frame.
  static constexpr std::chrono::milliseconds kCopyBudgetPerFrame{4};
  static constexpr int kMaxRetries = 3;
  // With a catalogue on disk, the boot goes on after this long whatever the network does.
  static constexpr double kBootDeadlineSeconds = 5;
  // While the content server does not answer, it is asked for the time this often.
  static constexpr double kOfflineProbeSeconds = 10;

  BootupData bootupData;

  // Keeps the links, moves the files of an older install into the content folder, empties the
  // boot list and the pool, and starts InitializeData and the boot deadline.
  // The host is the root object in the game (it implements ContentHost).
  void Init(ContentHost& inHost);
  // The bundle and its manifest, each in a free slot; with `isBootupRequest` the boot waits.
  // `requestType` names the files: Icons "icons", Promos "promos", Asset the pack id (which it
  // needs); each manifest adds ".manifest". An address that is not http or https, or whose last
  // segment is not that name, is refused.
  void Download(const Bundle& bundle, RequestType requestType, bool isBootupRequest,
                std::optional<int64_t> packId = std::nullopt) override;
  Request* FindFreeRequest();
  // A request for the online time; none when every slot is busy.
  Request* GetOnlineTime();
  // The CRC-32 of the whole download, as 8 lower-case hex digits, equals the request's.
  bool IsAssetValid(std::span<const uint8_t> data, const Request& request) const;
  // The content folder already holds this bundle and its manifest under `name`, each with the
  // CRC the catalogue gives.
  bool HoldsBundle(const Bundle& bundle, const std::string& name) const override;
  float GetDownloadProgress(RequestType type) const;
  bool IsBootUpRequestFinished() const { return bootList.empty() && !initializing; }
  // A first run's shipped copy still being made durable: waits for it and saves what says the
  // copy happened (the latest catalogue, the update's acknowledgement). The game calls it when it
  // quits; the boot's own task calls it once the syncs have ended. Nothing to do otherwise.
  void FinishShippedCopy();
  // How far the boot has come, 0 to 1, from the bytes received: the time answer is the first
  // tenth, the catalogue the next half, the files it asks for the rest (each finished file whole,
  // each one in flight by its bytes). 1 once the boot no longer waits.
  float BootProgress() const;
  // The content server gave no answer (a transport failure or time-out on the last attempt of a
  // request) and has not answered since. Any answer, error statuses included, ends it.
  bool IsOffline() const { return offline; }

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
  // without ".manifest", "bootupData.txt" and the content version floor.
  static bool IsContentFileName(const std::string& name);
  // The file in the content folder that holds the content version floor: its digits and a newline.
  static constexpr std::string_view VERSION_FLOOR_FILE = "content.version";

 private:
  ADVFramework::FrameTask InitializeData();
  ADVFramework::FrameTask BootDeadline();
  // Once per install: content files from the persistent folder's top into the content folder;
  // and temporary files a crash left behind go.
  void PrepareContentFolder();
  // A free slot set up for one file of a bundle; none (logged) when the address is refused or
  // every slot is busy.
  Request* TakeFileRequest(RequestType type, const std::string& url, const std::string& crc,
                           const std::string& fileName, std::optional<int64_t> packId, DownloadFailure* why = nullptr);
  // After the boot: what arrives no longer holds it.
  bool BootIsOver() const;
  ADVFramework::FrameTask DoRequest(Request* request);
  // What a finished transfer gives, by type; false when it could not be used.
  ADVFramework::FrameTask HandleSuccess(Request* request, bool* ok);
  // The server's time, then (booting) the catalogue asked for.
  bool TakeOnlineTime(const Request& request);
  // A catalogue read and checked: installed during the boot, kept for the next start after it.
  bool TakeCatalogue(const Request& request);
  // The icons or promotions when their CRC changed; a file already on disk with the catalogue's
  // CRC is taken as a download would be.
  void RefreshSharedBundle(const Bundle& bundle, RequestType type, const std::string& name, std::string_view crcKey);
  // A file of a bundle: its name and CRC checked, the bundle inside the content limits, written
  // durably, then used (UseFile). Only a durable file's CRC is ever stored.
  ADVFramework::FrameTask TakeFile(Request* request, bool* ok);
  ADVFramework::FrameTask UseFile(RequestType type, std::string fileName, std::string path,
                                  std::optional<int64_t> packId, std::string crc);
  void StartRequest(Request* request);
  // While offline, asks for the time every kOfflineProbeSeconds until the server answers.
  ADVFramework::FrameTask ProbeWhileOffline();
  void SetOffline(bool value);
  // A pack's bundle did not come: the player is told why.
  void TellPackFailed(const Request& request);
  void RemoveFromBootList(Request* request);
  bool IsInBootList(const Request* request) const;

  // Saves the catalogue, or keeps it for FinishShippedCopy while the shipped copy is not durable.
  void SaveCatalogue(const BootupData& doc);
  // The content version below which no catalogue is taken, kept in a second place beside the
  // content (VERSION_FLOOR_FILE), so that losing the save store's catalogue record does not
  // open the door to a replayed older one. Read at the start; raised, written atomically, with
  // each catalogue stored. The higher of it and `held` (a catalogue's version) is the floor.
  std::string FloorOver(const std::string& held) const;
  void RaiseVersionFloor(const std::string& version);
  void ReadVersionFloor();
  uint64_t versionFloor = 0;
  void ShippedFileFailed(const std::string& name, const std::string& why);
  // The shipped copy's syncs, on a thread of their own (they may take longer than the boot).
  struct ShippedSeal;
  std::shared_ptr<ShippedSeal> seal;

  ContentHost* host = nullptr;
  std::vector<Request*> bootList;
  std::array<Request, 16> requests;
  std::string timeURL;
  bool initializing = false;
  bool bootDeadlinePassed = false;
  bool hasLocalCatalogue = false;
  bool offline = false;
  // What the boot bar follows: the boot's time and catalogue requests that ended, and its file
  // requests started and ended.
  bool bootTimeEnded = false;
  bool bootCatalogueEnded = false;
  int bootFilesStarted = 0;
  int bootFilesEnded = 0;
};
