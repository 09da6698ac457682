#include "content/DownloadManager.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "config/AppConfig.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/GameParameter.h"
#include "core/Main.h"
#include "core/Util.h"
#include "framework/json/Record.h"
#include "framework/tasks/FrameContext.h"
#include "framework/tasks/WorkerJob.h"
#include "platform/Checksum.h"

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

// Writes through a temporary file renamed into place, so a failed write never damages the file
// already there. Runs on a worker thread.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  const std::string temp = path + ".download";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      *error = "cannot write " + temp;
      std::error_code ec;
      fs::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    *error = "cannot rename " + temp + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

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

std::string DownloadManager::PersistentPath(const std::string& name) const {
  return (fs::path(ADVFramework::AppManager::Platform().folders->PersistentDataPath()) / name).string();
}

void DownloadManager::Init(Main& inMain) {
  main = &inMain;
  StopAllTasks();
  for (Request& r : requests)
    if (r.webRequest) r.webRequest->Abort();
  bootList.clear();
  timeURL = ADV::Save().GetString(GameParameter::TIME_URL_KEY);
  if (timeURL.empty()) timeURL = ADVFramework::AppManager::Platform().timeUrl;
  if (timeURL.empty()) timeURL = ADVFramework::Config::AppConfig::Instance().GetTimeURL();
  requests = {};
  initializing = true;
  StartTask(InitializeData());
}

ADVFramework::FrameTask DownloadManager::InitializeData() {
  co_await ADVFramework::NextFrame();
  UserData& user = main->userData;
  bool firstTimePlaying = false;
  std::optional<BootupData> doc;
  if (!user.updateUser) doc = ADV::Save().GetData<BootupData>(GameParameter::BOOTUP_DATA_KEY);
  if (!doc) {
    // First run or a new app version: the content shipped inside the app, one file a frame.
    const GamePlatform& platform = ADVFramework::AppManager::Platform();
    std::error_code ec;
    fs::create_directories(platform.folders->PersistentDataPath(), ec);
    for (std::string_view file : GameParameter::SHIPPED_FILES) {
      std::string error;
      const std::string name(file);
      if (!Util::CopyFile((fs::path(platform.folders->StreamingAssetsPath()) / name).string(), PersistentPath(name),
                          &error))
        ADV::Log(ADVLogType::MgrDownload, "DownloadManager shipped file {0}: {1}", name, error);
      co_await ADVFramework::NextFrame();
    }
    ADV::Save().SetString(GameParameter::ICONS_CRC_KEY, "");
    ADV::Save().SetString(GameParameter::PROMOS_CRC_KEY, "");
    std::ifstream in(PersistentPath(std::string(GameParameter::BOOTUP_DATA_FILE)), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    doc = in ? ADVFramework::Json::FromJson<BootupData>(text.str(), &error) : std::nullopt;
    if (doc) ADV::Save().SetData(GameParameter::BOOTUP_DATA_KEY, *doc);
    else ADV::Log(ADVLogType::MgrDownload, "DownloadManager shipped catalogue unreadable {0}", error);
    if (user.updateUser) {
      user.updateUser = false;
      main->SaveUserData();
    } else {
      firstTimePlaying = true;
    }
  }
  bootupData = doc.value_or(BootupData{});
  main->SetContentVersion(bootupData.version);
  main->packSystem.InitWithLocalData(bootupData.packHeaders, firstTimePlaying);
  main->stickerSystem.InitLocal(bootupData.stickerHeaders);
  main->promosSystem.InitLocal(bootupData.promos);
  // A request that ended at once (no network layer) must not hold the boot.
  if (Request* time = GetOnlineTime(); time && time->isActive) bootList.push_back(time);
  initializing = false;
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

void DownloadManager::Download(const Bundle& bundle, RequestType requestType, bool isBootupRequest) {
  Request* asset = FindFreeRequest();
  if (!asset) return;
  asset->Init(requestType, bundle.assetURL, bundle.assetCRC);
  Request* manifest = FindFreeRequest();
  if (manifest) manifest->Init(RequestType::AssetManifest, bundle.manifestURL, bundle.manifestCRC);
  if (isBootupRequest) {
    bootList.push_back(asset);
    if (manifest) bootList.push_back(manifest);
  }
  StartRequest(asset);
  if (manifest) StartRequest(manifest);
}

bool DownloadManager::IsAssetValid(std::span<const uint8_t> data, const Request& request) const {
  const std::string hash = platform::Crc32Hex(data);
  if (hash == request.crc) return true;
  ADV::Log(ADVLogType::MgrDownload, "DownloadManager ASSET INVALID for {0} crc {1} hash {2}", request.data, request.crc,
           hash);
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
  bootList.erase(std::remove(bootList.begin(), bootList.end(), request), bootList.end());
}

ADVFramework::FrameTask DownloadManager::DoRequest(Request* request) {
  platform::IWebRequests* web = ADVFramework::AppManager::Platform().web;
  for (;;) {
    ADV::Log(ADVLogType::MgrDownload, "DownloadManager Request {0} {1}", RequestTypeName(request->type), request->data);
    platform::RequestOptions options;
    options.timeoutSeconds = kRequestLimitSeconds;
    request->webRequest = web ? web->Get(request->data, options) : nullptr;
    const double start = Now();
    while (request->webRequest && !request->webRequest->IsDone() && Now() - start < kRequestLimitSeconds)
      co_await ADVFramework::Wait(static_cast<float>(kPollSeconds));

    const auto& wr = request->webRequest;
    const bool finished = wr && wr->IsDone();
    const bool httpError = finished && wr->StatusCode() >= 400;
    const bool transportError = !finished || wr->Outcome() != platform::RequestOutcome::Succeeded || httpError;
    if (transportError) {
      std::string error = !wr ? "no web requests" : !finished ? "timed out" : httpError ? "HTTP error" : wr->Error();
      if (wr && !finished) wr->Abort();
      ADV::Log(ADVLogType::MgrDownload, "DownloadManager Error {0} code {1} for {2} failedCount {3}", error,
               wr ? wr->StatusCode() : 0, request->data, request->failedCount);
      if (request->failedCount < kMaxRetries) {
        ++request->failedCount;
        continue;  // the same slot tries again
      }
      if (request->type == RequestType::BootupData) ADV::Log(ADVLogType::MgrDownload, "DownloadManager Error getting bootupdata");
      if (request->type == RequestType::Asset) main->gameStateManager.PushStatePopUp(GameState::PopUpRetry);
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
      if (main->gameStateManager.currentState == GameState::None) {
        const bool anyActive =
            std::any_of(bootList.begin(), bootList.end(), [](const Request* r) { return r->isActive; });
        if (!anyActive) bootList.clear();
      } else if (request->type == RequestType::Asset) {
        main->gameStateManager.PushStatePopUp(GameState::PopUpRetry);
      }
    }
    co_return;
  }
}

ADVFramework::FrameTask DownloadManager::HandleSuccess(Request* request, bool* ok) {
  const auto wr = request->webRequest;
  switch (request->type) {
    case RequestType::OnlineTime: {
      const std::string text = wr->BodyText();
      int64_t seconds = 0;
      const auto* b = text.data();
      const auto* e = text.data() + text.size();
      while (b < e && (*b == ' ' || *b == '\n' || *b == '\r' || *b == '\t')) ++b;
      while (e > b && (e[-1] == ' ' || e[-1] == '\n' || e[-1] == '\r' || e[-1] == '\t')) --e;
      if (b != e) {
        auto r = std::from_chars(b, e, seconds);
        if (r.ec == std::errc() && r.ptr == e) main->timeManager.SetTime(seconds);
        else ADV::Log(ADVLogType::MgrDownload, "DownloadManager online time unreadable: {0}", text.substr(0, 40));
      }
      if (IsBootState(main->gameStateManager.currentState)) {
        if (Request* doc = FindFreeRequest()) {
          doc->Init(RequestType::BootupData, ADVFramework::Config::AppConfig::Instance().GetPackHeaderURL(), "");
          bootList.push_back(doc);
          StartRequest(doc);
        }
      }
      *ok = true;
      co_return;
    }
    case RequestType::BootupData: {
      const std::string text = wr->BodyText();
      if (text.empty()) {
        *ok = true;
        co_return;
      }
      std::string error;
      auto doc = ADVFramework::Json::FromJson<BootupData>(text, &error);
      if (!doc) {
        ADV::Log(ADVLogType::MgrDownload, "DownloadManager catalogue unreadable: {0}", error);
        co_return;
      }
      bootupData = std::move(*doc);
      main->SetContentVersion(bootupData.version);
      main->packSystem.InitWithData(bootupData.packHeaders, false);
      const std::string iconsCrc = ADV::Save().GetString(GameParameter::ICONS_CRC_KEY);
      if (iconsCrc.empty() || iconsCrc != bootupData.icons.assetCRC) Download(bootupData.icons, RequestType::Icons, true);
      const std::string promosCrc = ADV::Save().GetString(GameParameter::PROMOS_CRC_KEY);
      if (promosCrc.empty() || promosCrc != bootupData.crossPromos.assetCRC)
        Download(bootupData.crossPromos, RequestType::Promos, true);
      ADV::Save().SetData(GameParameter::BOOTUP_DATA_KEY, bootupData);
      *ok = true;
      co_return;
    }
    case RequestType::Asset:
    case RequestType::AssetManifest:
    case RequestType::Icons:
    case RequestType::Promos: {
      const auto name = FileNameFor(request->data);
      if (!name) {
        ADV::Log(ADVLogType::MgrDownload, "DownloadManager refuses the file name of {0}", request->data);
        co_return;
      }
      const std::vector<uint8_t> bytes = wr->Body();
      const bool valid = IsAssetValid(bytes, *request);
      if (!valid) co_return;
      const std::string path = PersistentPath(*name);
      ADVFramework::WorkerJob<std::string> write([path, bytes] {
        std::string error;
        WriteFileAtomically(path, bytes, &error);
        return error;
      });
      co_await ADVFramework::WaitFor(write);
      if (const std::string& error = write.Result(); !error.empty()) {
        ADV::Log(ADVLogType::MgrDownload, "DownloadManager {0}", error);
        co_return;
      }
      if (request->type == RequestType::Asset) {
        if (Pack* pack = main->packSystem.currentPack()) {
          const std::string bundleName = std::to_string(pack->packId);
          // The file is written under its own name and loaded as the current pack's bundle.
          main->assetManager.LoadBundleFile(bundleName, path);
          co_await ADVFramework::NextFrame();  // the load completes before the questions are read
          if (Pack* still = main->packSystem.GetPack(pack->packId)) main->packSystem.InitQuestions(*still, true);
        }
      } else if (request->type == RequestType::Icons) {
        main->assetManager.LoadBundleFile(AssetManager::iconsBundleName, path);
        main->stickerSystem.ReInit(bootupData.stickerHeaders);
        ADV::Save().SetString(GameParameter::ICONS_CRC_KEY, request->crc);
      } else if (request->type == RequestType::Promos) {
        main->assetManager.LoadBundleFile(AssetManager::promosBundleName, path);
        main->promosSystem.ReInit(bootupData.promos);
        ADV::Save().SetString(GameParameter::PROMOS_CRC_KEY, request->crc);
      }
      *ok = true;
      co_return;
    }
  }
}
