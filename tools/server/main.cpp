// pellumo-server: serves a content folder on 127.0.0.1 until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <iostream>

#include "DevServer.h"
#include "ServerArgs.h"

int main(int argc, char** argv) {
  using namespace pellumo::tools;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string error;
  auto parsed = ParseServerArgs(args, &error);
  if (!parsed) {
    std::cerr << "pellumo-server: " << error << "\n" << kServerUsage;
    return 2;
  }
  if (parsed->help) {
    std::cout << kServerUsage;
    return 0;
  }

  // Blocked before the server's threads start, so they inherit the mask and only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  DevServerOptions options;
  options.contentDir = parsed->contentDir;
  options.port = parsed->port;
  auto server = DevServer::Start(options, &error);
  if (!server) {
    std::cerr << "pellumo-server: " << error << "\n";
    return 1;
  }
  for (auto& fault : parsed->faults) server->AddFault(fault);
  std::cout << "pellumo-server: serving " << parsed->contentDir << " at " << server->BaseUrl() << std::endl;

  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.reset();
  std::cout << "pellumo-server: stopped" << std::endl;
  return 0;
}
