#include "content/DownloadManager.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "config/AppConfig.h"
#include "content/AssetManager.h"
#include "content/ContentLimits.h"
#include "content/SignedCatalogue.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/GameParameter.h"
#include "framework/json/Record.h"
#include "framework/tasks/FrameContext.h"
#include "framework/tasks/WorkerJob.h"
#include "platform/AtomicFile.h"
#include "platform/Checksum.h"
#include "platform/Diagnostics.h"

namespace fs = std::filesystem;

namespace {

double Now() { return ADVFramework::FrameContext::Current().time; }

bool IsBootState(GameState s) { return s == GameState::None || s == GameState::Loading; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigits(std::string_view s) {
  if (s.starts_with('-')) s.remove_prefix(1);
  return !s.empty() && s.size() <= 19 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

constexpr std::string_view kManifestSuffix = ".manifest";

// Logged for the developer and reported for support: release builds keep only the report.
template <class... Args>
void Fail(std::string_view report, std::string_view format, const Args&... args) {
  ADV::Log(ADVLogType::MgrDownload, format, args...);
  platform::ReportError(platform::ErrorCategory::Content, report);
}

// The catalogue's text read: within the content limits, signed with the catalogue key, and not
// older than the version held (`held`: the content version of the catalogue the game has, empty
// when it has none). None, with the reason, otherwise.
std::optional<BootupData> ReadCatalogue(const std::string& text, const std::string& held, std::string* error) {
  if (std::string why = ContentLimits::CheckCatalogueSize(text.size()); !why.empty()) {
    *error = why;
    return std::nullopt;
  }
  auto body = SignedCatalogue::Verify(text, ADVFramework::Config::AppConfig::Instance().GetCatalogueKey(), error);
  if (!body) return std::nullopt;
  auto doc = ADVFramework::Json::FromJson<BootupData>(*body, error);
  if (!doc) return std::nullopt;
  if (std::string why = ContentLimits::CheckCatalogue(*doc); !why.empty()) {
    *error = why;
    return std::nullopt;
  }
  const auto version = SignedCatalogue::ContentVersion(doc->version);
  if (!version) {
    *error = "its content version \"" + doc->version.substr(0, 40) + "\" is not a whole number";
    return std::nullopt;
  }
  // A version the game never checked (none, or from before versions were numbers) is no floor.
  if (const auto floor = SignedCatalogue::ContentVersion(held); floor && *version < *floor) {
    *error = "its content version " + std::to_string(*version) + " is older than the version " +
             std::to_string(*floor) + " the game holds";
    return std::nullopt;
  }
  return doc;
}

}  // namespace

const char* DownloadFailureName(DownloadFailure failure) {
  switch (failure) {
    case DownloadFailure::Unknown:
      return "unknown";
    case DownloadFailure::Offline:
      return "offline";
    case DownloadFailure::ServerError:
      return "server error";
    case DownloadFailure::BadFile:
      return "bad file";
    case DownloadFailure::NotSaved:
      return "not saved";
  }
  return "unknown";
}

const char* DownloadFailureCopyKey(DownloadFailure failure) {
  switch (failure) {
    case DownloadFailure::Offline:
      return "STR_DL_FAILED_OFFLINE";
    case DownloadFailure::ServerError:
      return "STR_DL_FAILED_SERVER";
    case DownloadFailure::BadFile:
      return "STR_DL_FAILED_BADFILE";
    case DownloadFailure::NotSaved:
      return "STR_DL_FAILED_STORAGE";
    case DownloadFailure::Unknown:
      break;
  }
  return "STR_PU_RETRY";
}

std::optional<std::string> DownloadManager::FileNameFor(const std::string& url) {
  std::string path = url;
  // The path part only: no query or fragment.
  if (auto q = path.find_first_of("?#"); q != std::string::npos) path.resize(q);
  if (auto scheme = path.find("://"); scheme != std::string::npos) {
    auto slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? "" : path.substr(slash);
  }
  const auto cut = path.rfind('/');
  const std::string segment = cut == std::string::npos ? path : path.substr(cut + 1);
  std::string name;
  for (size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '%') {
      if (i + 2 >= segment.size()) return std::nullopt;
      const int hi = HexValue(segment[i + 1]), lo = HexValue(segment[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      name += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      name += segment[i];
    }
  }
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
    return std::nullopt;
  return name;
}

bool DownloadManager::IsRemoteAddress(const std::string& url) {
  return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool DownloadManager::IsContentFileName(const std::string& name) {
  if (name == GameParameter::BOOTUP_DATA_FILE || name == VERSION_FLOOR_FILE) return true;
  std::string_view base = name;
  if (base.ends_with(kManifestSuffix)) base.remove_suffix(kManifestSuffix.size());
  return base == AssetManager::iconsBundleName || base == AssetManager::promosBundleName || IsDigits(base);
}

void DownloadManager::Init(ContentHost& inHost) {
  host = &inHost;
  StopAllTasks();
  for (Request& r : requests)
    if (r.webRequest) r.webRequest->Abort();
  bootList.clear();
  timeURL = ADV::Save().GetString(GameParameter::TIME_URL_KEY);
  if (timeURL.empty()) timeURL = ADVFramework::AppManager::Platform().timeUrl;
  if (timeURL.empty()) timeURL = ADVFramework::Config::AppConfig::Instance().GetTimeURL();
  requests = {};
  initializing = true;
  bootDeadlinePassed = false;
  hasLocalCatalogue = false;
  offline = false;
  bootTimeEnded = bootCatalogueEnded = false;
  bootFilesStarted = bootFilesEnded = 0;
  PrepareContentFolder();
  StartTask(InitializeData());
  StartTask(BootDeadline());
  StartTask(ProbeWhileOffline());
}

void DownloadManager::SetOffline(bool value) {
  if (offline == value) return;
  offline = value;
  ADV::Log(ADVLogType::MgrDownload, value ? "DownloadManager the content server does not answer: offline"
                                          : "DownloadManager the content server answers again");
}

ADVFramework::FrameTask DownloadManager::ProbeWhileOffline() {
  for (;;) {
    co_await ADVFramework::Until([this] { return offline; });
    co_await ADVFramework::Wait(static_cast<float>(kOfflineProbeSeconds));
    const bool asking = std::any_of(requests.begin(), requests.end(), [](const Request& r) { return r.isActive; });
    // Any request in flight will tell as well; a probe beside it would only add load.
    if (offline && !asking) GetOnlineTime();
  }
}

void DownloadManager::TellPackFailed(const Request& request) {
  if (request.type != RequestType::Asset) return;
  ADV::Log(ADVLogType::MgrDownload, "DownloadManager pack {0} failed: {1}", request.packId.value_or(-1),
           DownloadFailureName(request.failure));
  host->ShowDownloadFailed(request.packId.value_or(-1), request.failure);
}

float DownloadManager::BootProgress() const {
  if (IsBootUpRequestFinished()) return 1;
  auto inFlight = [this](RequestType type) {
    for (const Request* r : bootList)
      if (r->isActive && r->type == type && r->webRequest) return r->webRequest->Progress();
    return 0.0f;
  };
  const float time = bootTimeEnded ? 1 : inFlight(RequestType::OnlineTime);
  const float catalogue = bootCatalogueEnded ? 1 : inFlight(RequestType::BootupData);
  float files = 0;
  if (bootFilesStarted > 0) {
    float sum = static_cast<float>(bootFilesEnded);
    for (const Request* r : bootList)
      if (r->isActive && r->webRequest && r->type != RequestType::OnlineTime && r->type != RequestType::BootupData)
        sum += r->webRequest->Progress();
    files = std::min(1.0f, sum / static_cast<float>(bootFilesStarted));
  } else if (bootCatalogueEnded) {
    files = 1;  // the catalogue asked for nothing more
  }
  return 0.1f * time + 0.5f * catalogue + 0.4f * files;
}

void DownloadManager::PrepareContentFolder() {
  const fs::path data = ADVFramework::AppManager::Platform().folders->PersistentDataPath();
  const fs::path content = AssetManager::ContentFolder();
  std::error_code ec;
  fs::create_directories(content, ec);
  if (ec) {
    Fail("download: cannot create " + content.string() + ": " + ec.message(), "DownloadManager cannot create {0}: {1}",
         content.string(), ec.message());
    return;
  }
  for (const auto& e : fs::directory_iterator(content, ec))
    if (platform::IsAtomicTempName(e.path().filename().string())) fs::remove(e.path(), ec);
  // Installs from before the content folder kept these at the top of the persistent folder, beside
  // the save store. Moved, not copied: once they are gone this finds nothing.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(data, ec))
    if (e.is_regular_file(ec)) names.push_back(e.path().filename().string());
  int moved = 0;
  for (const std::string& name : names) {
    for (std::string_view oldTemp : {".download", ".part"}) {
      if (name.ends_with(oldTemp) && IsContentFileName(name.substr(0, name.size() - oldTemp.size())))
        fs::remove(data / name, ec);
    }
    if (!IsContentFileName(name)) continue;
    fs::rename(data / name, content / name, ec);
    if (ec)
      Fail("download: cannot move " + name + " into the content folder: " + ec.message(),
           "DownloadManager cannot move {0} into {1}: {2}", name, content.string(), ec.message());
    else ++moved;
  }
  if (moved > 0) ADV::Log(ADVLogType::MgrDownload, "DownloadManager moved {0} files into {1}", moved, content.string());
}

struct DownloadManager::ShippedSeal {
  std::shared_ptr<platform::AtomicFileBatch> copies;
  std::vector<std::pair<std::string, std::string>> failures;
  std::atomic<bool> done{false};
  std::thread thread;
  // Saved once the copy is durable.
  std::optional<BootupData> catalogue;
  bool acknowledgeUpdate = false;

  void Run() {
    failures = copies->Seal();
    done.store(true);
  }
  ~ShippedSeal() {
    if (thread.joinable()) thread.join();  // a game torn down meanwhile waits for it
  }
};

void DownloadManager::ShippedFileFailed(const std::string& name, const std::string& why) {
  Fail("download: shipped file " + name + ": " + why, "DownloadManager shipped file {0}: {1}", name, why);
}

void DownloadManager::SaveCatalogue(const BootupData& doc) {
  if (seal) {
    seal->catalogue = doc;
    return;
  }
  ADV::Save().SetData(GameParameter::BOOTUP_DATA_KEY, doc);
  RaiseVersionFloor(doc.version);
}

std::string DownloadManager::FloorOver(const std::string& held) const {
  // A version the game never checked (none, or from before versions were numbers) is no floor.
  const auto version = SignedCatalogue::ContentVersion(held);
  if (versionFloor > 0 && (!version || *version < versionFloor)) return std::to_string(versionFloor);
  return held;
}

void DownloadManager::ReadVersionFloor() {
  versionFloor = 0;
  const std::string path = AssetManager::ContentPath(std::string(VERSION_FLOOR_FILE));
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (ec || st.type() == fs::file_type::not_found) return;
  // Only a small plain file of ours: a link, a folder or a pipe here is not read (a pipe would
  // hang the start).
  std::string text;
  if (st.type() == fs::file_type::regular && fs::file_size(path, ec) <= 32 && !ec) {
    std::ifstream in(path, std::ios::binary);
    std::getline(in, text);
  }
  const auto version = SignedCatalogue::ContentVersion(text);
  if (!version) {
    Fail("download: the content version floor " + path + " is unreadable; the stored catalogue's version is the floor",
         "DownloadManager content version floor {0} unreadable", path);
    return;
  }
  versionFloor = *version;
}

void DownloadManager::RaiseVersionFloor(const std::string& version) {
  const auto v = SignedCatalogue::ContentVersion(version);
  if (!v || *v <= versionFloor) return;
  const std::string text = std::to_string(*v) + "\n";
  std::string error;
  const std::string path = AssetManager::ContentPath(std::string(VERSION_FLOOR_FILE));
  if (!platform::WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, &error)) {
    Fail("download: cannot write the content version floor " + path + ": " + error,
         "DownloadManager cannot write {0}: {1}", path, error);
    return;
  }
  versionFloor = *v;
}

void DownloadManager::FinishShippedCopy() {
  if (!seal) return;
  const std::shared_ptr<ShippedSeal> s = std::move(seal);
  if (s->thread.joinable()) s->thread.join();
  else if (!s->done.load()) s->Run();
  for (const auto& [target, why] : s->failures) ShippedFileFailed(fs::path(target).filename().string(), why);
  if (s->catalogue) {
    ADV::Save().SetData(GameParameter::BOOTUP_DATA_KEY, *s->catalogue);
    RaiseVersionFloor(s->catalogue->version);
  }
  if (s->acknowledgeUpdate) host->AcknowledgeAppUpdate();
}

ADVFramework::FrameTask DownloadManager::InitializeData() {
  co_await ADVFramework::NextFrame();
  bool firstTimePlaying = false;
  const bool appUpdated = host->IsAppUpdated();
  // Stored only once it was checked: the catalogue the game holds.
  std::optional<BootupData> stored = ADV::Save().GetData<BootupData>(GameParameter::BOOTUP_DATA_KEY);
  ReadVersionFloor();
  // The higher of the two places holds, and the file is brought up to the record when it fell
  // behind (lost, or from before it was kept).
  if (stored) RaiseVersionFloor(stored->version);
  std::optional<BootupData> doc;
  if (!appUpdated) doc = stored;
  // First run or a new app version: the content shipped inside the app, a few files a frame, each
  // copied beside its target and put in place once whole. Their syncs go on on a thread of their
  // own while the boot goes on; what says the copy happened (the catalogue saved, the update
  // acknowledged) is saved only once every file is durable, so after a power cut the next start
  // copies again. No more files are on their way at once than there are request slots, so there
  // are never more temporary files in the content folder than downloads can leave.
  const bool copying = !doc;
  if (copying) {
    auto copies = std::make_shared<platform::AtomicFileBatch>();
    auto report = [this](const std::vector<std::pair<std::string, std::string>>& failures) {
      for (const auto& [target, why] : failures) ShippedFileFailed(fs::path(target).filename().string(), why);
    };
    const GamePlatform& platform = ADVFramework::AppManager::Platform();
    std::error_code ec;
    fs::create_directories(AssetManager::ContentFolder(), ec);
    // Files are copied while the frame has time for them (a window's first start waited a
    // frame for each), then the next frame goes on.
    auto frameStart = std::chrono::steady_clock::now();
    for (std::string_view file : GameParameter::SHIPPED_FILES) {
      std::string error;
      const std::string name(file);
      if (!copies->StageCopy((fs::path(platform.folders->StreamingAssetsPath()) / name).string(),
                             AssetManager::ContentPath(name), &error))
        ShippedFileFailed(name, error);
      if (copies->Unplaced() == requests.size()) report(copies->Place());
      if (std::chrono::steady_clock::now() - frameStart >= kCopyBudgetPerFrame) {
        co_await ADVFramework::NextFrame();
        frameStart = std::chrono::steady_clock::now();
      }
    }
    report(copies->Place());
    seal = std::make_shared<ShippedSeal>();
    seal->copies = copies;
    try {
      seal->thread = std::thread([s = seal.get()] { s->Run(); });
    } catch (const std::system_error&) {
      // No thread to be had: FinishShippedCopy syncs them on this one.
    }
    ADV::Save().SetString(GameParameter::ICONS_CRC_KEY, "");
    ADV::Save().SetString(GameParameter::PROMOS_CRC_KEY, "");
    std::ifstream in(AssetManager::ContentPath(std::string(GameParameter::BOOTUP_DATA_FILE)), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error = in ? "" : "cannot read the file";
    // The shipped catalogue is checked like a downloaded one, against what an update replaces
    // and the floor beside the content. Without a stored catalogue (a first run, or a store that
    // was lost) it is what there is to play: the floor then guards the downloads only.
    if (in) doc = ReadCatalogue(text.str(), stored ? FloorOver(stored->version) : "", &error);
    if (doc) {
      seal->catalogue = doc;
    } else {
      Fail("download: shipped catalogue refused: " + error, "DownloadManager shipped catalogue refused: {0}", error);
      doc = stored;  // the game keeps playing on what it has
    }
    seal->acknowledgeUpdate = appUpdated;
    if (!appUpdated) firstTimePlaying = true;
  }
  hasLocalCatalogue = doc.has_value();
  bootupData = doc.value_or(BootupData{});
  host->InstallLocalCatalogue(bootupData, firstTimePlaying);
  // A request that ended at once (no network layer) must not hold the boot.
  if (Request* time = GetOnlineTime(); time && time->isActive) bootList.push_back(time);
  initializing = false;
  if (copying) {
    co_await ADVFramework::Until([this] { return !seal || seal->done.load() || !seal->thread.joinable(); });
    FinishShippedCopy();
  }
}

ADVFramework::FrameTask DownloadManager::BootDeadline() {
  co_await ADVFramework::Wait(static_cast<float>(kBootDeadlineSeconds));
  co_await ADVFramework::Until([this] { return !initializing; });
  bootDeadlinePassed = true;
  // Without a catalogue on disk there is nothing to play yet: the boot waits for its requests,
  // which end by themselves.
  if (bootList.empty() || !hasLocalCatalogue) co_return;
  ADV::Log(ADVLogType::MgrDownload,
           "DownloadManager boot deadline: going on with the content on disk, {0} requests go on", bootList.size());
  bootList.clear();
}

bool DownloadManager::BootIsOver() const {
  const GameState s = host->CurrentGameState();
  return bootDeadlinePassed || !IsBootState(s);
}

Request* DownloadManager::FindFreeRequest() {
  for (Request& r : requests)
    if (!r.isActive) return &r;
  return nullptr;
}

void DownloadManager::StartRequest(Request* request) { StartTask(DoRequest(request)); }

Request* DownloadManager::GetOnlineTime() {
  Request* r = FindFreeRequest();
  if (!r) return nullptr;
  r->Init(RequestType::OnlineTime, timeURL, "");
  StartRequest(r);
  return r;
}

Request* DownloadManager::TakeFileRequest(RequestType type, const std::string& url, const std::string& crc,
                                          const std::string& fileName, std::optional<int64_t> packId,
                                          DownloadFailure* failure) {
  // The catalogue names what to fetch, never where it goes: a file is written under the name the
  // game loads it by, and only from the network.
  std::string why;
  if (!IsRemoteAddress(url)) why = "not an http or https address";
  else if (FileNameFor(url) != fileName) why = "its last segment is not " + fileName;
  if (!why.empty()) {
    Fail("download: refused " + url + ": " + why, "DownloadManager refuses {0}: {1}", url, why);
    if (failure) *failure = DownloadFailure::BadFile;
    return nullptr;
  }
  Request* r = FindFreeRequest();
  if (!r) {
    if (failure) *failure = DownloadFailure::Unknown;
    return nullptr;
  }
  r->Init(type, url, crc);
  r->fileName = fileName;
  r->packId = packId;
  return r;
}

void DownloadManager::Download(const Bundle& bundle, RequestType requestType, bool isBootupRequest,
                               std::optional<int64_t> packId) {
  std::string name;
  if (requestType == RequestType::Icons) name = AssetManager::iconsBundleName;
  else if (requestType == RequestType::Promos) name = AssetManager::promosBundleName;
  else if (requestType == RequestType::Asset && packId) name = std::to_string(*packId);
  if (name.empty()) {
    ADV::Log(ADVLogType::MgrDownload, "DownloadManager refuses {0}: no file it would be", bundle.assetURL);
    return;
  }
  DownloadFailure refused = DownloadFailure::Unknown;
  Request* asset = TakeFileRequest(requestType, bundle.assetURL, bundle.assetCRC, name, packId, &refused);
  if (!asset) {
    // The pack cannot come: the player is told, as for a download that failed.
    if (requestType == RequestType::Asset && host->CurrentGameState() != GameState::None)
      host->ShowDownloadFailed(packId.value_or(-1), refused);
    return;
  }
  Request* manifest = TakeFileRequest(RequestType::AssetManifest, bundle.manifestURL, bundle.manifestCRC,
                                      name + std::string(kManifestSuffix), packId);
  if (isBootupRequest) {
    bootList.push_back(asset);
    if (manifest) bootList.push_back(manifest);
    bootFilesStarted += manifest ? 2 : 1;
  }
  StartRequest(asset);
  if (manifest) StartRequest(manifest);
}

bool DownloadManager::HoldsBundle(const Bundle& bundle, const std::string& name) const {
  // The file loaded at the start is the one on disk; when it and its manifest already pass the
  // check a download would make, fetching them again would bring the same bytes (on a first run
  // the shipped copy usually is the catalogue's).
  if (bundle.assetCRC.empty() || bundle.manifestCRC.empty()) return false;
  const auto asset = platform::FileCrc32Hex(AssetManager::ContentPath(name));
  if (!asset || *asset != bundle.assetCRC) return false;
  const auto manifest = platform::FileCrc32Hex(AssetManager::ContentPath(name + std::string(kManifestSuffix)));
  if (!manifest || *manifest != bundle.manifestCRC) return false;
  ADV::Log(ADVLogType::MgrDownload, "DownloadManager {0} on disk is the catalogue's ({1}): not downloaded again", name,
           bundle.assetCRC);
  return true;
}

bool DownloadManager::IsAssetValid(std::span<const uint8_t> data, const Request& request) const {
  const std::string hash = platform::Crc32Hex(data);
  if (hash == request.crc) return true;
  Fail("download: CRC mismatch for " + request.data + ": expected " + request.crc + ", got " + hash,
       "DownloadManager ASSET INVALID for {0} crc {1} hash {2}", request.data, request.crc, hash);
  return false;
}

float DownloadManager::GetDownloadProgress(RequestType type) const {
  float sum = 0;
  int count = 0;
  for (const Request& r : requests) {
    if (!r.isActive || !SharesBit(r.type, type) || !r.webRequest) continue;
    const float p = r.webRequest->Progress();
    if (p > 0) sum += p;
    ++count;
  }
  return count == 0 ? 0 : sum / static_cast<float>(count);
}

bool DownloadManager::IsInBootList(const Request* request) const {
  return std::find(bootList.begin(), bootList.end(), request) != bootList.end();
}

void DownloadManager::RemoveFromBootList(Request* request) {
  if (IsInBootList(request)) {
    if (request->type == RequestType::OnlineTime) bootTimeEnded = true;
    else if (request->type == RequestType::BootupData) bootCatalogueEnded = true;
    else ++bootFilesEnded;
  }
  bootList.erase(std::remove(bootList.begin(), bootList.end(), request), bootList.end());
}

ADVFramework::FrameTask DownloadManager::DoRequest(Request* request) {
  platform::IWebRequests* web = ADVFramework::AppManager::Platform().web;
  for (;;) {
    ADV::Log(ADVLogType::MgrDownload, "DownloadManager Request {0} {1}", RequestTypeName(request->type), request->data);
    platform::RequestOptions options;
    // The time is asked afresh at each check: one request within the limit, not tried again.
    const bool time = request->type == RequestType::OnlineTime;
    const double limit = kRequestLimitSeconds;
    options.timeoutSeconds = limit;
    request->webRequest = web ? web->Get(request->data, options) : nullptr;
    const double start = Now();
    // Looked at every frame: the boot goes on in the frame its answer arrives.
    co_await ADVFramework::Until([request, start, limit, this] {
      return !request->webRequest || request->webRequest->IsDone() || Now() - start >= limit;
    });

    const auto& wr = request->webRequest;
    const bool finished = wr && wr->IsDone();
    const bool httpError = finished && wr->StatusCode() >= 400;
    const bool transportError = !finished || wr->Outcome() != platform::RequestOutcome::Succeeded || httpError;
    // Any answer at all, an error status or a body cut short too, shows the server is there.
    const bool answered = finished && (wr->Outcome() == platform::RequestOutcome::Succeeded || wr->StatusCode() > 0);
    if (answered) SetOffline(false);
    if (transportError) {
      request->failure = httpError ? DownloadFailure::ServerError : DownloadFailure::Offline;
      std::string error = !wr ? "no web requests" : !finished ? "timed out" : httpError ? "HTTP error" : wr->Error();
      if (wr && !finished) wr->Abort();
      ADV::Log(ADVLogType::MgrDownload, "DownloadManager Error {0} code {1} for {2} failedCount {3}", error,
               wr ? wr->StatusCode() : 0, request->data, request->failedCount);
      if (!time && request->failedCount < kMaxRetries) {
        ++request->failedCount;
        continue;  // the same slot tries again
      }
      if (!answered) SetOffline(true);
      if (request->type == RequestType::BootupData)
        ADV::Log(ADVLogType::MgrDownload, "DownloadManager Error getting bootupdata");
      if (request->type == RequestType::Asset) TellPackFailed(*request);
      else bootList.clear();  // the boot goes on with what is on disk
      ++request->failedCount;
      request->isActive = false;
      request->webRequest.reset();
      co_return;
    }

    bool ok = false;
    co_await HandleSuccess(request, &ok);
    request->isActive = false;
    request->webRequest.reset();
    if (ok) {
      RemoveFromBootList(request);
    } else {
      // A request that ended without success leaves the boot list: the boot never waits for it.
      RemoveFromBootList(request);
      if (host->CurrentGameState() == GameState::None) {
        const bool anyActive =
            std::any_of(bootList.begin(), bootList.end(), [](const Request* r) { return r->isActive; });
        if (!anyActive) bootList.clear();
      } else if (request->type == RequestType::Asset) {
        TellPackFailed(*request);
      }
    }
    co_return;
  }
}

ADVFramework::FrameTask DownloadManager::HandleSuccess(Request* request, bool* ok) {
  switch (request->type) {
    case RequestType::OnlineTime:
      *ok = TakeOnlineTime(*request);
      co_return;
    case RequestType::BootupData:
      *ok = TakeCatalogue(*request);
      co_return;
    case RequestType::Asset:
    case RequestType::AssetManifest:
    case RequestType::Icons:
    case RequestType::Promos:
      co_await TakeFile(request, ok);
      co_return;
  }
}

bool DownloadManager::TakeOnlineTime(const Request& request) {
  const std::string text = request.webRequest->BodyText();
  int64_t seconds = 0;
  const auto* b = text.data();
  const auto* e = text.data() + text.size();
  while (b < e && (*b == ' ' || *b == '\n' || *b == '\r' || *b == '\t')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\n' || e[-1] == '\r' || e[-1] == '\t')) --e;
  if (b != e) {
    auto r = std::from_chars(b, e, seconds);
    if (r.ec == std::errc() && r.ptr == e) host->SetOnlineTime(seconds);
    else ADV::Log(ADVLogType::MgrDownload, "DownloadManager online time unreadable: {0}", text.substr(0, 40));
  }
  if (IsBootState(host->CurrentGameState())) {
    if (Request* doc = FindFreeRequest()) {
      doc->Init(RequestType::BootupData, ADVFramework::Config::AppConfig::Instance().GetPackHeaderURL(), "");
      if (!BootIsOver()) bootList.push_back(doc);
      StartRequest(doc);
    }
  }
  return true;
}

bool DownloadManager::TakeCatalogue(const Request& request) {
  const std::string text = request.webRequest->BodyText();
  if (text.empty()) return true;
  std::string error;
  auto doc = ReadCatalogue(text, FloorOver(bootupData.version), &error);
  if (!doc) {
    // Nothing of it is stored: the game goes on with the catalogue it has.
    Fail("download: catalogue refused: " + error, "DownloadManager catalogue refused: {0}", error);
    return false;
  }
  if (BootIsOver()) {
    // The player is already playing on the catalogue from disk: swapping the pack records under
    // the running screens is not safe, so this one is taken at the next start.
    SaveCatalogue(*doc);
    ADV::Log(ADVLogType::MgrDownload, "DownloadManager catalogue {0} arrived after the boot: kept for the next start",
             doc->version);
    return true;
  }
  bootupData = std::move(*doc);
  host->InstallCatalogue(bootupData);
  RefreshSharedBundle(bootupData.icons, RequestType::Icons, AssetManager::iconsBundleName,
                      GameParameter::ICONS_CRC_KEY);
  RefreshSharedBundle(bootupData.crossPromos, RequestType::Promos, AssetManager::promosBundleName,
                      GameParameter::PROMOS_CRC_KEY);
  SaveCatalogue(bootupData);
  return true;
}

void DownloadManager::RefreshSharedBundle(const Bundle& bundle, RequestType type, const std::string& name,
                                          std::string_view crcKey) {
  const std::string stored = ADV::Save().GetString(crcKey);
  if (!stored.empty() && stored == bundle.assetCRC) return;
  if (!HoldsBundle(bundle, name)) return Download(bundle, type, true);
  if (type == RequestType::Icons) host->OnIconsLoaded(bootupData);
  else host->OnPromosLoaded(bootupData);
  ADV::Save().SetString(crcKey, bundle.assetCRC);
}

ADVFramework::FrameTask DownloadManager::TakeFile(Request* request, bool* ok) {
  // Read once: across the waits below only these copies count, never a pack record, which
  // a new catalogue or a cloud restore may replace meanwhile.
  const RequestType type = request->type;
  const std::string fileName = request->fileName;
  const std::optional<int64_t> packId = request->packId;
  const std::string crc = request->crc;
  request->failure = DownloadFailure::BadFile;
  if (fileName.empty() || FileNameFor(fileName) != fileName) {
    ADV::Log(ADVLogType::MgrDownload, "DownloadManager refuses the file name of {0}", request->data);
    co_return;
  }
  const std::vector<uint8_t> bytes = request->webRequest->Body();
  if (!IsAssetValid(bytes, *request)) co_return;
  const std::string path = AssetManager::ContentPath(fileName);
  // A bundle is checked against the content limits before it is kept, on the same worker.
  platform::IBundleLoader* loader =
      type == RequestType::AssetManifest ? nullptr : ADVFramework::AppManager::Platform().bundles;
  const auto kind = type == RequestType::Asset ? ContentLimits::BundleKind::Pack : ContentLimits::BundleKind::Shared;
  struct Written {
    std::string error;
    bool refused = false;  // the bundle itself, not the disk
  };
  ADVFramework::WorkerJob<Written> write([path, bytes, loader, kind, fileName] {
    std::string error;
    if (loader) {
      auto bundle = loader->Inspect(bytes, &error);
      if (!bundle) return Written{"bundle " + fileName + " refused: " + error, true};
      if (std::string why = ContentLimits::CheckBundle(*bundle, kind); !why.empty())
        return Written{"bundle " + fileName + " refused: " + why, true};
    }
    platform::WriteFileAtomically(path, bytes, &error);
    return Written{error, false};
  });
  co_await ADVFramework::WaitFor(write);
  if (const Written& written = write.Result(); !written.error.empty()) {
    request->failure = written.refused ? DownloadFailure::BadFile : DownloadFailure::NotSaved;
    Fail("download: " + written.error, "DownloadManager {0}", written.error);
    co_return;
  }
  co_await UseFile(type, fileName, path, packId, crc);
  *ok = true;
}

ADVFramework::FrameTask DownloadManager::UseFile(RequestType type, std::string fileName, std::string path,
                                                 std::optional<int64_t> packId, std::string crc) {
  if (type == RequestType::Asset) {
    // Loaded as the bundle of the pack it was asked for, whichever pack is current now.
    if (packId && host->HasPack(*packId)) {
      host->LoadBundle(fileName, path);
      co_await ADVFramework::NextFrame();  // the load completes before the questions are read
      host->OnPackBundleLoaded(*packId);
    }
  } else if (type == RequestType::Icons) {
    host->LoadBundle(AssetManager::iconsBundleName, path);
    host->OnIconsLoaded(bootupData);
    ADV::Save().SetString(GameParameter::ICONS_CRC_KEY, crc);
  } else if (type == RequestType::Promos) {
    host->LoadBundle(AssetManager::promosBundleName, path);
    host->OnPromosLoaded(bootupData);
    ADV::Save().SetString(GameParameter::PROMOS_CRC_KEY, crc);
  }
}
