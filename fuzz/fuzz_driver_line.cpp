// The QA driver reads its lines from whoever drives it: any line is answered with one line of
// JSON that reads back, ok or an error, and the game goes on. One headless game, booted once, takes
// every line; lines that would end it or take real time (quit, screenshot, wait, long runs of
// frames) are left out, since they would only slow the search.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "Driver.h"
#include "GameHost.h"
#include "core/Main.h"
#include "framework/json/Value.h"
#include "framework/log/Logger.h"
#include "platform/Diagnostics.h"

namespace {

// Never destroyed: the process ends with the fuzzer, and the game's services are static.
pellumo::app::GameHost* g_host = nullptr;
pellumo::app::Driver* g_driver = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ADVFramework::Logger::SetErrorSink([](std::string_view) {});
  platform::SetErrorHandler([](std::string_view) {});
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("pellumo-fuzz-driver-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  pellumo::app::HostOptions o;
  o.dataDir = (dir / "data").string();
  o.assetsDir = PELLUMO_SOURCE_DIR "/assets";
  o.streamingDir = (dir / "streaming").string();
  o.contentUrl = "file://" + (dir / "none/apiAmazon2.txt").string();
  o.timeUrl = "file://" + (dir / "none/time").string();
  o.release = true;  // the game's own log lines are not the point here
  std::string error;
  g_host = pellumo::app::GameHost::Start(o, &error).release();
  if (!g_host) std::abort();
  for (int i = 0; i < 600 && !g_host->GetMain().gameReady; ++i) g_host->Frame();
  g_driver = new pellumo::app::Driver(*g_host);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  if (line.find('\n') != std::string::npos) return 0;  // the driver reads one line at a time
  std::istringstream words(line);
  std::string command, argument;
  words >> command >> argument;
  if (command == "quit" || command == "screenshot" || command == "wait") return 0;
  if (command == "frames" && argument.size() > 1) return 0;
  const std::string answer = g_driver->Execute(line);
  ADVFramework::Json::Document doc;
  std::string error;
  bool ok = false;
  if (!doc.Parse(answer, &error) || !doc.Root().IsObject() || !doc.Root()["ok"].GetBool(ok)) std::abort();
  if (g_driver->Finished()) std::abort();
  return 0;
}
