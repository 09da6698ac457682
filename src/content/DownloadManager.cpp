#include "content/DownloadManager.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/GameParameter.h"
#include "core/Main.h"
#include "framework/json/Record.h"

void DownloadManager::Init(Main& inMain) {
  main = &inMain;
  bootList = 0;
  initializing = true;
  StopAllTasks();
  StartTask(InitializeData());
}

std::optional<BootupData> DownloadManager::ReadShippedCatalogue() {
  const auto path =
      std::filesystem::path(ADVFramework::AppManager::Platform().folders->StreamingAssetsPath()) / "bootupData.txt";
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  auto doc = ADVFramework::Json::FromJson<BootupData>(text.str(), &error);
  if (!doc) ADV::Log(ADVLogType::MgrDownload, "DownloadManager shipped catalogue unreadable: {0}", error);
  return doc;
}

ADVFramework::FrameTask DownloadManager::InitializeData() {
  co_await ADVFramework::NextFrame();
  UserData& user = main->userData;
  bool firstTimePlaying = false;
  std::optional<BootupData> doc;
  if (!user.updateUser) doc = ADV::Save().GetData<BootupData>(GameParameter::BOOTUP_DATA_KEY);
  if (!doc) {
    // First run or a new app version: the catalogue shipped with the app.
    doc = ReadShippedCatalogue();
    if (doc) ADV::Save().SetData(GameParameter::BOOTUP_DATA_KEY, *doc);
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
  GetOnlineTime();
  initializing = false;
}

void DownloadManager::GetOnlineTime() {
  // The time service is reached through the web-request layer, which does not exist yet: the
  // clock keeps the device's time, as when the service cannot be reached.
  ADV::Log(ADVLogType::MgrDownload, "DownloadManager online time: no time service");
}

float DownloadManager::GetDownloadProgress(RequestType type) const { return 0; }
