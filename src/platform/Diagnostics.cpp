#include "platform/Diagnostics.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace platform {

namespace {
std::mutex g_mutex;
std::function<void(std::string_view)> g_handler;
}  // namespace

void ReportError(std::string_view message) {
  std::lock_guard lock(g_mutex);
  if (g_handler) {
    g_handler(message);
    return;
  }
  std::string text = "[Error] ";
  text += message;
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void SetErrorHandler(std::function<void(std::string_view)> handler) {
  std::lock_guard lock(g_mutex);
  g_handler = std::move(handler);
}

}  // namespace platform
