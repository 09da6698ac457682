#include "framework/log/Check.h"

#include <cstdlib>
#include <string>

#include "platform/Diagnostics.h"

namespace ADVFramework {

void CheckFailed(const char* condition, std::string_view message, const char* file, int line) {
  std::string text = file;
  text += ':';
  text += std::to_string(line);
  text += ": check failed (";
  text += condition;
  text += "): ";
  text += message;
  // The process ends here: whatever handler a test or panel installed would go with it, so the
  // line goes to standard error (and the error log file, when there is one).
  platform::SetErrorHandler(nullptr);
  platform::ReportError(platform::ErrorCategory::General, text);
  std::abort();
}

}  // namespace ADVFramework
