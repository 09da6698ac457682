#pragma once
// Where failures of any layer are reported: a write that did not reach disk, a file that does
// not load. Reports go to standard error unless a handler is installed (tests, the developer
// panel). Safe from any thread.
#include <functional>
#include <string_view>

namespace platform {

void ReportError(std::string_view message);
// nullptr restores standard error.
void SetErrorHandler(std::function<void(std::string_view)> handler);

}  // namespace platform
