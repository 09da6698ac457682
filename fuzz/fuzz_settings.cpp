// A settings file is supplied by whoever builds a release: any text reads as settings (every
// problem reported by the setting's name, never fatal), and the settings read write out and read
// back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/AppConfig.h"
#include "framework/json/Record.h"
#include "framework/log/Logger.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ADVFramework::Logger::SetErrorSink([](std::string_view) {});  // the reports are expected
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const ADVFramework::Config::AppSettings s = ADVFramework::Config::ReadSettings(text, "fuzz");
  const std::string again = ADVFramework::Json::ToJson(s);
  const ADVFramework::Config::AppSettings back = ADVFramework::Config::ReadSettings(again, "fuzz again");
  if (ADVFramework::Json::ToJson(back) != again) std::abort();
  return 0;
}
