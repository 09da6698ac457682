#pragma once
// The command line of pellumo-server, read into options the server starts from.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "DevServer.h"

namespace pellumo::tools {

struct ServerArgs {
  std::string contentDir;  // serve this built folder as it is
  std::string sourceDir;   // or build this content source, serve the build, rebuild on change
  // With a source: the secret key its catalogue is signed with; empty: the development pair's,
  // config/catalogue.dev.key, when the server runs in a checkout of the sources (else refused).
  std::string signingKeyFile;
  int port = 0;
  std::vector<Fault> faults;
  unsigned maxConnections = DevServerOptions{}.maxConnections;
  unsigned idleTimeoutSeconds = DevServerOptions{}.idleTimeoutSeconds;
  unsigned headerTimeoutSeconds = DevServerOptions{}.headerTimeoutSeconds;
  unsigned threads = DevServerOptions{}.threads;
};

// The options, their checks and help, on `app`; parsing fills `args`.
void AddServerOptions(CLI::App& app, ServerArgs& args);

// The command line without the program name. Null with *error set for unknown, repeated, missing
// or malformed options (and for --help and --version, which the executable answers itself).
std::optional<ServerArgs> ParseServerArgs(const std::vector<std::string_view>& args, std::string* error);

}  // namespace pellumo::tools
