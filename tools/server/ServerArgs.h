#pragma once
// The command line of pellumo-server, read into options the server starts from.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DevServer.h"

namespace pellumo::tools {

struct ServerArgs {
  bool help = false;
  std::string contentDir;
  int port = 0;
  std::vector<Fault> faults;
};

extern const char kServerUsage[];

// Null with *error set for unknown, repeated, missing or malformed options.
std::optional<ServerArgs> ParseServerArgs(const std::vector<std::string_view>& args, std::string* error);

}  // namespace pellumo::tools
