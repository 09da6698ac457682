#pragma once
// Collects platform::ReportError messages for its lifetime instead of printing them.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Diagnostics.h"

namespace testsupport {

struct ErrorCapture {
  std::vector<std::string> messages;
  ErrorCapture() {
    platform::SetErrorHandler([this](std::string_view m) { messages.emplace_back(m); });
  }
  ~ErrorCapture() { platform::SetErrorHandler(nullptr); }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;
};

}  // namespace testsupport
