// pellumo-api-bench: the API server as pellumo-api runs it (its store connections too), but with
// the sign-in and per-player request limits lifted, so that a load generator on one loopback
// address measures the routes rather than the limiter's 429s. For bench/api_load.sh only; never
// for players.
#include <signal.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ApiServer.h"
#include "CommandLine.h"

// Returns 1 with a message on stderr when the keys, the store or the server fail, and 0 after a
// stop signal.
int main(int argc, char** argv) {
  CLI::App app{"The API server with its request limits lifted, for the load bench only.", "pellumo-api-bench"};
  pellumo::cli::Configure(app);
  std::string store;
  std::string keysFile;
  int port = 0;
  pellumo::api::ServerStoreOptions storeOptions;
  bool groupCommit = true;
  std::vector<std::string> apiKeys;
  app.add_option("--store", store, "a SQLite file (sqlite:PATH) or postgresql:CONNINFO")->required();
  app.add_option("--keys", keysFile, "file of token signing keys, one \"ID SECRET\" a line")->required();
  app.add_option("--port", port, "port on 127.0.0.1 (0: any free one)")->check(CLI::Range(0, 65535));
  app.add_option("--api-key", apiKeys, "an app build's x-api-key accepted")->required();
  // Bound straight to the options struct, so leaving the option out keeps the struct's own
  // default.
  app.add_option("--connections", storeOptions.connections, "connections to the store (default as pellumo-api's)")
      ->check(CLI::Range(1, 64));
  auto* grouping = app.add_flag("--group-commit,!--no-group-commit", groupCommit, "group commit (as pellumo-api)");
  app.add_option("--group-max", storeOptions.group.maxWrites, "writes in one group commit at most")
      ->check(CLI::Range(1, 10000));
  app.add_option("--group-wait-us", storeOptions.group.maxWaitMicros, "a group's wait for more writes, µs")
      ->check(CLI::Range(0, 100000));
  // A value here ends the run with that exit status, before any file or store is opened.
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
  // Threads inherit the signal mask of the thread that creates them, so this comes before the
  // store and server start. A SIGINT or SIGTERM arriving during startup stays pending until
  // sigwait takes it.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  pellumo::api::ApiServerOptions options;  // every other option at pellumo-api's default
  // Copied only when the flag was given; otherwise the local's true would override the default in
  // ServerStoreOptions.
  if (grouping->count() > 0) storeOptions.groupCommit = groupCommit;
  pellumo::api::ServerStores opened = pellumo::api::OpenServerStores(store, storeOptions);
  if (!opened.error.empty()) {
    // Prints StoreLocationForLog's text rather than the raw argument, since a PostgreSQL conninfo
    // can hold a password.
    std::cerr << "pellumo-api-bench: cannot open the store " << pellumo::api::StoreLocationForLog(store) << ": "
              << opened.error << "\n";
    return 1;
  }
  options.stores = opened.stores;
  options.port = port;
  options.apiKeys = apiKeys;
  // One value replaces both limits, and it must be set before Start, which is handed the options
  // by move.
  const pellumo::api::BucketLimits lifted{1e12, 1e12, 100000};
  options.signInLimits = lifted;
  options.playerLimits = lifted;
  auto server = pellumo::api::ApiServer::Start(std::move(options), std::move(*keys), &error);
  if (!server) {
    std::cerr << "pellumo-api-bench: " << error << "\n";
    return 1;
  }
  // std::endl flushes, so a script reading through a pipe gets the address while the process goes
  // on waiting.
  std::cout << "pellumo-api-bench: serving " << server->BaseUrl() << std::endl;
  int signal = 0;
  // Blocks until either signal arrives, so Stop runs as ordinary code on the main thread, not
  // inside a signal handler.
  sigwait(&stopSignals, &signal);
  server->Stop();
  return 0;
}
