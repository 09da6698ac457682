#pragma once
// Brings the catalogue and the content to the device. At start it reads the stored or shipped
// catalogue and hands it to the pack, sticker and promotions systems; the boot finishes when
// nothing it waits for is left.
#include <optional>
#include <string>
#include <vector>

#include "content/BootupData.h"
#include "content/RequestType.h"
#include "framework/scene/Behaviour.h"
#include "framework/tasks/FrameTask.h"

class Main;

class DownloadManager : public ADVFramework::Behaviour {
 public:
  BootupData bootupData;

  // Keeps the links and starts reading the catalogue (a frame task).
  void Init(Main& inMain);
  bool IsBootUpRequestFinished() const { return bootList == 0 && !initializing; }
  // Asks for the online time; its answer reaches the clock.
  void GetOnlineTime();
  // Mean progress (0 to 1) of the active requests of those kinds; 0 when there is none.
  float GetDownloadProgress(RequestType type) const;

 private:
  ADVFramework::FrameTask InitializeData();
  std::optional<BootupData> ReadShippedCatalogue();

  Main* main = nullptr;
  int bootList = 0;
  bool initializing = false;
};
