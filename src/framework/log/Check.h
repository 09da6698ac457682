#pragma once
// Invariants of the code, checked in every build. A broken one is a programming error, not a
// player's problem: it is reported with what was expected and where, then the process stops
// (a null dereference a few calls later would say neither).
//
//   ADV_CHECK(save_ != nullptr, "ADV::Save() used before a save store was installed");
#include <string_view>

namespace ADVFramework {

// Writes "<file>:<line>: check failed (<condition>): <message>" to standard error and the
// error log, then aborts.
[[noreturn]] void CheckFailed(const char* condition, std::string_view message, const char* file, int line);

}  // namespace ADVFramework

#define ADV_CHECK(condition, message)                                         \
  do {                                                                        \
    if (!(condition)) [[unlikely]]                                            \
      ::ADVFramework::CheckFailed(#condition, (message), __FILE__, __LINE__); \
  } while (false)
