// pellumo-server: serves a content folder on 127.0.0.1 until SIGINT or SIGTERM; or builds a
// content source, serves the build and builds again when the source changes (--source).
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "ContentBuilder.h"
#include "DevServer.h"
#include "ServerArgs.h"
#include "SourceWatch.h"

namespace {

namespace fs = std::filesystem;
std::mutex g_out;

void Say(const std::string& line) {
  std::lock_guard lock(g_out);
  std::cout << "pellumo-server: " << line << std::endl;
}

// SIGINT and SIGTERM are waited for on a thread of their own from the start, so that a build
// that takes its time, or is held up in the system, never keeps the server from stopping. Never
// destroyed: that thread may still be waiting when main returns.
struct StopState {
  std::mutex mutex;
  std::condition_variable changed;
  bool asked = false;
  bool firstBuildDone = false;
};
StopState& Stopping() {
  static auto* state = new StopState;
  return *state;
}
bool StopAsked() {
  std::lock_guard lock(Stopping().mutex);
  return Stopping().asked;
}
// How long a build in progress may take to notice the stop before the server goes without it.
constexpr auto kStopGrace = std::chrono::seconds(2);

// A new, empty folder of our own under the temporary folder; empty when none can be made.
fs::path MakeTempFolder() {
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "pellumo-server-XXXXXX").string();
  return ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

// The development key, from a checkout of the game's sources only: config/catalogue.dev.key of
// the folder the server runs in, beside its CMakeLists.txt. Never an installed copy: the package
// holds no secret key. Empty when this is not a checkout.
fs::path DevSigningKeyFile() {
  const fs::path key = fs::path("config") / "catalogue.dev.key";
  std::error_code ec;
  return fs::is_regular_file("CMakeLists.txt", ec) && fs::is_regular_file(key, ec) ? key : fs::path();
}

// SIGINT and SIGTERM, blocked before the server's threads start (so they inherit the mask and
// only sigwait sees them), are waited for on a thread of their own.
void WatchStopSignals() {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::thread([stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    StopState& st = Stopping();
    {
      std::lock_guard lock(st.mutex);
      st.asked = true;
    }
    st.changed.notify_all();
  }).detach();
}

// With a source the build goes to a folder of its own, made before the server so that the
// server can serve it; it is removed on the way out. Sets the folder and the signing key, or
// says why not and gives the exit status.
std::optional<int> PrepareBuild(pellumo::tools::ServerArgs& args, fs::path* buildDir, std::string* signingKey) {
  if (args.sourceDir.empty()) return std::nullopt;
  std::string why;
  if (args.signingKeyFile.empty()) args.signingKeyFile = DevSigningKeyFile().string();
  if (args.signingKeyFile.empty()) {
    std::cerr << "pellumo-server: --source needs --signing-key FILE, the secret key whose public half the game "
                 "trusts: the development key is config/catalogue.dev.key of the game's sources (found by "
                 "itself when the server runs in a checkout), and `pellumo-content keygen` makes a new pair\n";
    return 2;
  }
  if (!pellumo::content::ReadKeyFile(args.signingKeyFile, signingKey, &why)) {
    std::cerr << "pellumo-server: --signing-key: " << why << "\n";
    return 1;
  }
  *buildDir = MakeTempFolder();
  std::error_code ec;
  if (buildDir->empty() || !fs::create_directories(*buildDir / "www", ec)) {
    std::cerr << "pellumo-server: cannot make a temporary folder for the build\n";
    return 1;
  }
  return std::nullopt;
}

// The server goes at once, leaving a build that did not notice the stop in time to the end of
// the process.
[[noreturn]] void Abandon(const fs::path& buildDir) {
  Say("stopped while a build was still running");
  std::error_code ec;
  if (!buildDir.empty()) fs::remove_all(buildDir, ec);
  std::_Exit(0);
}

// The first build, on a thread of its own so that a stop is heard while it runs. The watch that
// goes on building, or none: then `error` says why (empty when the stop came first).
std::unique_ptr<pellumo::tools::SourceWatch> FirstBuild(const pellumo::tools::SourceWatchOptions& w,
                                                        const fs::path& buildDir, std::string* error) {
  struct First {
    std::unique_ptr<pellumo::tools::SourceWatch> watch;
    std::string error;
  };
  auto first = std::make_shared<First>();
  std::thread builder([first, w] {
    std::string why;
    auto built = pellumo::tools::SourceWatch::Start(w, &why);
    StopState& s = Stopping();
    {
      std::lock_guard lock(s.mutex);
      first->watch = std::move(built);
      first->error = why;
      s.firstBuildDone = true;
    }
    s.changed.notify_all();
  });
  StopState& st = Stopping();
  {
    std::unique_lock lock(st.mutex);
    st.changed.wait(lock, [&] { return st.asked || st.firstBuildDone; });
    if (!st.firstBuildDone) st.changed.wait_for(lock, kStopGrace, [&] { return st.firstBuildDone; });
    if (!st.firstBuildDone) {
      lock.unlock();
      builder.detach();
      Abandon(buildDir);
    }
  }
  builder.join();
  if (!first->watch && !StopAsked()) *error = first->error.empty() ? "the first build failed" : first->error;
  return std::move(first->watch);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pellumo::tools;
  ServerArgs args;
  CLI::App app("Serves the game's content on 127.0.0.1, with a time service at /time and faults to switch on.",
               "pellumo-server");
  AddServerOptions(app, args);
  if (auto status = pellumo::cli::Parse(app, argc, argv)) return *status;

  WatchStopSignals();
  fs::path buildDir;
  std::string signingKey;
  if (auto status = PrepareBuild(args, &buildDir, &signingKey)) return *status;
  auto cleanUp = [&] {
    std::error_code ec;
    if (!buildDir.empty()) fs::remove_all(buildDir, ec);
  };

  DevServerOptions options;
  options.contentDir = buildDir.empty() ? args.contentDir : (buildDir / "www").string();
  options.port = args.port;
  options.maxConnections = args.maxConnections;
  options.idleTimeoutSeconds = args.idleTimeoutSeconds;
  options.headerTimeoutSeconds = args.headerTimeoutSeconds;
  options.threads = args.threads;
  options.requestLog = Say;
  std::string error;
  auto server = DevServer::Start(options, &error);
  if (!server) {
    std::cerr << "pellumo-server: " << error << "\n";
    cleanUp();
    return 1;
  }
  for (auto& fault : args.faults) server->AddFault(fault);
  if (server->MaxConnections() < args.maxConnections)
    Say("at most " + std::to_string(server->MaxConnections()) + " connections: the process may not open more files");

  std::unique_ptr<SourceWatch> watch;
  if (!args.sourceDir.empty()) {
    SourceWatchOptions w;
    w.source = args.sourceDir;
    w.out = buildDir;
    w.baseUrl = server->BaseUrl();
    w.signingKey = signingKey;
    w.log = Say;
    w.stop = StopAsked;
    Say("building " + args.sourceDir + " into " + buildDir.string());
    std::string why;
    watch = FirstBuild(w, buildDir, &why);
    if (!watch) {
      if (!why.empty()) std::cerr << why << "\npellumo-server: " << args.sourceDir << " does not build\n";
      server.reset();
      cleanUp();
      if (why.empty()) Say("stopped");
      return why.empty() ? 0 : 1;
    }
    Say("serving " + args.sourceDir + ", built into " + buildDir.string() + ", at " + server->BaseUrl() +
        "; built again when a source file changes");
  } else {
    Say("serving " + args.contentDir + " at " + server->BaseUrl());
  }
  const std::string catalogue = fs::path(pellumo::content::kCataloguePath).lexically_relative("www").string();
  Say("the game: pellumo --content-url " + server->BaseUrl() + "/" + catalogue + " --time-url " + server->BaseUrl() +
      "/time --engagement-url " + server->BaseUrl() + "/__engagement");

  StopState& st = Stopping();
  {
    std::unique_lock lock(st.mutex);
    st.changed.wait(lock, [&] { return st.asked; });
  }
  if (watch && !watch->Stop(kStopGrace)) {
    (void)watch.release();  // its thread is still using it
    Abandon(buildDir);
  }
  watch.reset();
  server.reset();
  cleanUp();
  Say("stopped");
  return 0;
}
