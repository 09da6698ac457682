// pellumo-api-bench: the API server exactly as pellumo-api runs it, but with the sign-in and
// per-player request limits lifted, so that a load generator on one loopback address measures the
// routes rather than the limiter's 429s. For bench/api_load.sh only; never for players.
#include <signal.h>

#include <iostream>
#include <string>
#include <vector>

#include "ApiServer.h"
#include "CommandLine.h"
#include "PooledStore.h"

int main(int argc, char** argv) {
  CLI::App app{"The API server with its request limits lifted, for the load bench only.", "pellumo-api-bench"};
  pellumo::cli::Configure(app);
  std::string store;
  std::string keysFile;
  int port = 0;
  std::vector<std::string> apiKeys;
  int connections = 1;
  app.add_option("--store", store, "a SQLite file (sqlite:PATH) or postgresql:CONNINFO")->required();
  app.add_option("--keys", keysFile, "file of token signing keys, one \"ID SECRET\" a line")->required();
  app.add_option("--port", port, "port on 127.0.0.1 (0: any free one)")->check(CLI::Range(0, 65535));
  app.add_option("--api-key", apiKeys, "an app build's x-api-key accepted")->required();
  app.add_option("--store-connections", connections,
                 "connections to the store, pooled (1, the default: one shared, as pellumo-api has it)")
      ->check(CLI::Range(1, 64));
  if (auto done = pellumo::cli::Parse(app, argc, argv)) return *done;

  std::string error;
  auto keys = pellumo::api::SigningKeys::FromFile(keysFile, &error);
  if (!keys) {
    std::cerr << "pellumo-api-bench: no token signing keys: " << error << "\n";
    return 1;
  }
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::vector<std::unique_ptr<pellumo::api::ApiStore>> stores;
  for (int i = 0; i < connections; ++i) {
    pellumo::api::OpenedStore opened = pellumo::api::OpenStore(store);
    if (!opened.store) {
      std::cerr << "pellumo-api-bench: cannot open the store " << store << ": " << opened.error << "\n";
      return 1;
    }
    stores.push_back(std::move(opened.store));
  }
  std::unique_ptr<pellumo::api::ApiStore> shared =
      connections == 1 ? std::move(stores.front()) : std::make_unique<apibench::PooledStore>(std::move(stores));
  pellumo::api::ApiServerOptions options;  // every other option at pellumo-api's default
  options.port = port;
  options.apiKeys = apiKeys;
  options.store = shared.get();
  const pellumo::api::BucketLimits lifted{1e12, 1e12, 100000};
  options.signInLimits = lifted;
  options.playerLimits = lifted;
  auto server = pellumo::api::ApiServer::Start(std::move(options), std::move(*keys), &error);
  if (!server) {
    std::cerr << "pellumo-api-bench: " << error << "\n";
    return 1;
  }
  std::cout << "pellumo-api-bench: serving " << server->BaseUrl() << std::endl;
  int signal = 0;
  sigwait(&stopSignals, &signal);
  server->Stop();
  return 0;
}
