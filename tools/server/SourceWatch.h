#pragma once
// The author's loop: a content source built into a folder, and built again whenever one of its
// files changes, so that a server of that folder always serves the latest source that builds.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace pellumo::tools {

struct SourceWatchOptions {
  std::filesystem::path source;
  std::filesystem::path out;  // the build: out/www is what is served
  std::string baseUrl;        // where out/www is served
  std::string signingKey;     // the secret key (hex) the catalogue is signed with
  std::chrono::milliseconds poll{250};
  // Lines for the author: each build, what changed, and the problems of a source that does not
  // build. Called on the watching thread; empty: quiet.
  std::function<void(const std::string&)> log;
  // Asked during every build (the first one in Start too), from any thread: true ends the build
  // in progress at once, writing nothing. Empty: only Stop and the destructor end one.
  std::function<bool()> stop;
};

class SourceWatch {
 public:
  // Builds once, then watches. Null with the problems when that first build fails (or was
  // stopped).
  static std::unique_ptr<SourceWatch> Start(const SourceWatchOptions& options, std::string* error);
  // Stops watching and ends a build in progress at its next step (between pictures, packs and
  // files); waits at most `grace` for that. False when the watching thread is still busy then
  // (a build held up in the system): the watch must then be left alone, not destroyed.
  bool Stop(std::chrono::milliseconds grace);
  ~SourceWatch();  // Stop, waiting as long as it takes
  SourceWatch(const SourceWatch&) = delete;
  SourceWatch& operator=(const SourceWatch&) = delete;

  int Builds() const;    // successful builds, the first included
  int Failures() const;  // builds refused since the start (the last good one is still served)

 private:
  struct Impl;
  explicit SourceWatch(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pellumo::tools
