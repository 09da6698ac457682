/*
 * Joins the paths that failed lookup into one message, logged on each failing Check.
 */
#include "framework/templates/ViewBinding.h"

#include "framework/log/Logger.h"

namespace ADVFramework {

std::string ViewBinding::Error() const {
  if (missing_.empty()) return {};
  std::string out = root_.Name() + ": missing ";
  // Paths "A" and "B" missing under "Home" give "Home: missing A, B".
  for (size_t i = 0; i < missing_.size(); ++i) out += (i ? ", " : "") + missing_[i];
  return out;
}

bool ViewBinding::Check(std::string* error) const {
  if (Ok()) return true;
  std::string message = Error();
  Logger::Error(platform::ErrorCategory::View, message);
  if (error) *error = message;
  return false;
}

}  // namespace ADVFramework
