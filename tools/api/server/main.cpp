// pellumo-api: the game's API server on a store (a SQLite file by default, or PostgreSQL), until
// SIGINT or SIGTERM.
#include <signal.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ApiServer.h"
#include "CommandLine.h"

namespace {
// Both the --keys help text and the key lookup in main use this one name, so the help cannot drift
// from what is read.
constexpr const char* kKeysVariable = "PELLUMO_API_SIGNING_KEYS";

// What the command line sets.
struct Settings {
  // The initialisers here are the defaults: options added with capture_default_str print them in
  // the help, so a change here shows there too.
  std::string store = "sqlite:pellumo-api.sqlite";
  std::string keysFile;
  std::string address = "127.0.0.1";
  int port = 8766;
  std::vector<std::string> apiKeys;
  std::string newKeyId;
  // AddOptions binds only the save size and the two client timeouts in here; main fills in the
  // stores, address, port, keys, verifier and log once the store is open.
  pellumo::api::ApiServerOptions options;
  std::string socialGraph;
  bool devkitSocial = false;
  // Seconds, fractions allowed; main turns them into milliseconds.
  double socialTimeout = 5;
  pellumo::api::ServerStoreOptions storeOptions;
  bool groupCommit = true;
  CLI::Option* grouping = nullptr;  // counts whether either group-commit flag was given
};

// The options hold references into `s`, which is written during the parse, so `s` must outlive it.
void AddOptions(CLI::App& app, Settings& s) {
  app.add_option("--store", s.store, "where players are kept: a SQLite file (sqlite:PATH or PATH) or postgresql://...")
      ->capture_default_str();
  app.add_option("--keys", s.keysFile,
                 std::string("file of token signing keys, one \"ID SECRET\" a line (else the environment "
                             "variable ") +
                     kKeysVariable + ")");
  app.add_option("--address", s.address, "IPv4 address to listen on")->capture_default_str();
  app.add_option("--port", s.port, "port to listen on (0: any free one)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--api-key", s.apiKeys, "an app build's x-api-key accepted (repeat for each build)");
  app.add_option("--max-save-bytes", s.options.maxSaveBytes, "the largest cloud save accepted, bytes (larger: 413)")
      ->check(CLI::Range(size_t{1024}, size_t{64} * 1024 * 1024))
      ->capture_default_str();
  auto* graph = app.add_option("--social-graph", s.socialGraph,
                               "the social network's Graph-like API (http:// or https://); social tokens are checked "
                               "with GET URL/me?fields=id");
  app.add_option("--social-timeout", s.socialTimeout, "seconds a social token's check may take")
      ->check(CLI::Range(0.1, 60.0))
      ->capture_default_str();
  // With excludes, giving both social options is a parse error, so main never has to choose
  // between the two verifiers.
  app.add_flag("--devkit-social", s.devkitSocial,
               "accept the devkit social network's tokens (anyone can make one: for a local game only)")
      ->excludes(graph);
  app.add_option("--header-timeout", s.options.headerTimeoutSeconds,
                 "seconds a client has to send a whole request header (0: no limit)")
      ->check(CLI::Range(0u, 3600u))
      ->capture_default_str();
  app.add_option("--body-timeout", s.options.bodyTimeoutSeconds,
                 "seconds a client has to send a whole request body once its header came (0: no limit)")
      ->check(CLI::Range(0u, 3600u))
      ->capture_default_str();
  // No default is captured here, because it depends on the engine and on grouping; the help text
  // spells it out instead.
  app.add_option("--connections", s.storeOptions.connections,
                 "connections to the store for requests in parallel; with group commit, for reads (default 4; "
                 "without, 4 on PostgreSQL and 1 on SQLite, whose writes take turns anyway)")
      ->check(CLI::Range(1, 64));
  // The "!" makes the second name store false. The option itself is kept so that main can tell a
  // flag that was given from the initial true.
  s.grouping = app.add_flag("--group-commit,!--no-group-commit", s.groupCommit,
                            "commit concurrent writes together on one writer connection, one flush to disk for "
                            "the group (default on SQLite; on PostgreSQL, whose parallel connections' commits "
                            "share flushes already, the default is --no-group-commit)");
  app.add_option("--group-max", s.storeOptions.group.maxWrites, "writes in one group commit at most")
      ->check(CLI::Range(1, 10000))
      ->capture_default_str();
  app.add_option("--group-wait-us", s.storeOptions.group.maxWaitMicros,
                 "microseconds a group's first write waits for more before the commit (0: commit as soon as the "
                 "writer is free)")
      ->check(CLI::Range(0, 100000))
      ->capture_default_str();
  app.add_option("--new-key", s.newKeyId, "print a new signing key line with this id, for a keys file, and exit");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"The game's API server: sign-in, server time, player data and cloud saves, as JSON over HTTP.",
               "pellumo-api"};
  pellumo::cli::Configure(app);
  Settings s;
  AddOptions(app, s);
  // A value here means the run ends now, with that value as the exit code.
  if (auto done = pellumo::cli::Parse(app, argc, argv)) return *done;

  // Handled before the checks below, so that making a first key needs neither an API key nor
  // existing signing keys. Only the key line goes to stdout, which can therefore be redirected
  // into a keys file.
  if (!s.newKeyId.empty()) {
    std::cout << pellumo::api::SigningKeys::NewKeyLine(s.newKeyId) << "\n";
    return 0;
  }
  if (s.apiKeys.empty()) return pellumo::cli::Misuse(app, "name at least one accepted app build with --api-key KEY");

  std::string error;
  std::unique_ptr<pellumo::api::SocialVerifier> social;
  if (!s.socialGraph.empty()) {
    // The range check keeps this between 0.1 and 60 seconds, so 100 to 60000 ms; 2.5 becomes 2500.
    // With neither social option, `social` stays null.
    social = pellumo::api::MakeGraphVerifier(s.socialGraph, static_cast<long>(s.socialTimeout * 1000), &error);
    if (!social) return pellumo::cli::Misuse(app, error);
  } else if (s.devkitSocial) {
    social = pellumo::api::MakeDevkitVerifier();
    std::cerr << "pellumo-api: warning: --devkit-social accepts anyone's made-up social token; never use it for "
                 "real players\n";
  }

  auto keys = s.keysFile.empty() ? pellumo::api::SigningKeys::FromEnvironment(kKeysVariable, &error)
                                 : pellumo::api::SigningKeys::FromFile(s.keysFile, &error);
  if (!keys) {
    std::cerr << "pellumo-api: no token signing keys: " << error << "\n"
              << "Make a keys file with: pellumo-api --new-key k1 > keys.txt (chmod 600), then pass --keys keys.txt\n";
    return 1;
  }

  // Signals are waited for, not handled: blocked before any thread starts, so all inherit it.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // Copied only when a flag was given; otherwise the store options keep their own default.
  // --no-group-commit counts as given and stores false.
  if (s.grouping->count() > 0) s.storeOptions.groupCommit = s.groupCommit;
  pellumo::api::ServerStores opened = pellumo::api::OpenServerStores(s.store, s.storeOptions);
  if (!opened.error.empty()) {
    std::cerr << "pellumo-api: cannot open the store " << pellumo::api::StoreLocationForLog(s.store) << ": "
              << opened.error << "\n";
    return 1;
  }
  pellumo::api::ApiServerOptions& options = s.options;
  options.stores = opened.stores;
  options.address = s.address;
  options.port = s.port;
  options.apiKeys = s.apiKeys;
  // A borrowed pointer: `social` and `opened` are declared before `server`, so they are destroyed
  // after it.
  options.social = social.get();
  options.log = [](const std::string& line) { std::cerr << "pellumo-api: " << line << std::endl; };
  // The options and the keys are handed over here and must not be read afterwards.
  auto server = pellumo::api::ApiServer::Start(std::move(options), std::move(*keys), &error);
  if (!server) {
    std::cerr << "pellumo-api: " << error << "\n";
    return 1;
  }
  // The address is asked of the server, since port 0 leaves the choice to the system. The endl
  // flushes, so a script reading a pipe sees the line at once.
  std::cout << "pellumo-api: serving " << server->BaseUrl() << std::endl;
  int signal = 0;
  // The main thread sleeps here. A signal that came after the mask was set is still pending and is
  // taken at once, so a stop during start-up is not lost.
  sigwait(&stopSignals, &signal);
  server->Stop();
  std::cout << "pellumo-api: stopped" << std::endl;
  return 0;
}
