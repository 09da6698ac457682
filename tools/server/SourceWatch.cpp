/*
 * Builds a content source once, then polls it on a thread of its own and builds again after its
 * files change. Start makes the first build on the caller's thread, and a failure there yields no
 * watch. Stopping sets two flags under the mutex: one ends the wait between polls, the other is
 * read by a running build.
 */
#include "SourceWatch.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "ContentBuilder.h"

namespace pellumo::tools {

namespace fs = std::filesystem;

namespace {

// What the watch compares: each file's size and modification time, by path.
using Snapshot = std::map<std::string, std::pair<uintmax_t, fs::file_time_type>>;

Snapshot Take(const fs::path& root) {
  Snapshot s;
  // The error_code overloads keep a file that vanishes during the walk from throwing, which on the
  // watching thread would end the process. An error in the walk itself ends it with the entries
  // gathered so far.
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileError;
    if (!it->is_regular_file(fileError)) continue;
    const auto size = it->file_size(fileError);
    const auto time = it->last_write_time(fileError);
    if (!fileError) s[fs::relative(it->path(), root, fileError).string()] = {size, time};
  }
  return s;
}

// The files added, removed or changed from `before` to `after`, for the log line.
std::string Changes(const Snapshot& before, const Snapshot& after) {
  std::string out;
  int shown = 0, total = 0;
  auto add = [&](const std::string& name) {
    // Names at most three: five changes give "a, b, c and 2 more".
    if (++total <= 3) out += (shown++ ? ", " : "") + name;
  };
  for (const auto& [name, stamp] : after) {
    auto it = before.find(name);
    if (it == before.end() || it->second != stamp) add(name);
  }
  for (const auto& [name, stamp] : before)
    if (!after.count(name)) add(name + " (removed)");
  if (total > shown) out += " and " + std::to_string(total - shown) + " more";
  return out;
}

}  // namespace

struct SourceWatch::Impl {
  SourceWatchOptions options;
  std::atomic<int> builds{0};
  std::atomic<int> failures{0};
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  bool finished = false;  // the watching thread is done
  std::condition_variable done;
  std::atomic<bool> cancel{false};  // ends a build in progress
  std::thread thread;

  void Log(const std::string& line) const {
    if (options.log) options.log(line);
  }

  bool Build(std::string* problems) {
    content::BuildOptions o;
    o.source = options.source;
    o.out = options.out;
    o.baseUrl = options.baseUrl;
    o.signingKey = options.signingKey;
    // The first build runs before there is an object to stop, so only options.stop can end that
    // one.
    o.stop = [this] { return cancel.load() || (options.stop && options.stop()); };
    content::BuildSummary summary;
    std::string error;
    if (!content::BuildContent(o, &error, &summary)) {
      ++failures;
      if (problems) *problems = error;
      return false;
    }
    ++builds;
    Log("built " + std::to_string(summary.packs) + " packs, " + std::to_string(summary.questions) + " questions, " +
        std::to_string(summary.bundles) + " bundles; " + std::to_string(summary.filesWritten) + " files changed");
    return true;
  }

  void Watch(Snapshot built) {
    std::unique_lock lock(mutex);
    Snapshot seen = built;
    while (!wake.wait_for(lock, options.poll, [&] { return stopping; })) {
      Snapshot now = Take(options.source);
      // Built once the files have held still for a poll: an editor's save may take several writes.
      const bool settled = now == seen;
      seen = std::move(now);
      // An edit first seen at poll 2 differs from poll 1 and waits; if poll 3 equals poll 2 and
      // differs from the last build, it is built.
      if (!settled || seen == built) continue;
      // Released during the build so that Stop can take the mutex, set cancel and keep to its
      // grace period.
      lock.unlock();
      Log("source changed: " + Changes(built, seen) + "; building");
      std::string problems;
      if (!Build(&problems)) {
        if (cancel) break;  // stopped in the middle: nothing was written
        Log("the source does not build; still serving the last build:");
        std::istringstream lines(problems);
        for (std::string line; std::getline(lines, line);) Log("  " + line);
      }
      // A failed build is not tried again until the source changes again.
      built = seen;
      // Edits made during the build are not in `built`, so later polls still find them.
      lock.lock();
    }
  }
};

SourceWatch::SourceWatch(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// False means the thread had not finished within `grace`. The stop flags stay set and the thread
// joinable, so Stop may be called again; the destructor waits without limit.
bool SourceWatch::Stop(std::chrono::milliseconds grace) {
  if (!impl_->thread.joinable()) return true;
  std::unique_lock lock(impl_->mutex);
  impl_->stopping = true;
  impl_->cancel = true;
  impl_->wake.notify_all();
  if (!impl_->done.wait_for(lock, grace, [this] { return impl_->finished; })) return false;
  lock.unlock();
  impl_->thread.join();
  return true;
}

SourceWatch::~SourceWatch() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->cancel = true;
  }
  impl_->wake.notify_all();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::unique_ptr<SourceWatch> SourceWatch::Start(const SourceWatchOptions& options, std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  // Taken before the build, so that a file edited while it runs differs from this snapshot and is
  // built again.
  Snapshot first = Take(options.source);
  if (!impl->Build(error)) return nullptr;
  // The Impl keeps its heap address when the unique_ptr moves into the SourceWatch, and the
  // destructor joins the thread before the Impl is freed.
  Impl* raw = impl.get();
  impl->thread = std::thread([raw, first] {
    raw->Watch(first);
    std::lock_guard lock(raw->mutex);
    raw->finished = true;
    raw->done.notify_all();
  });
  return std::unique_ptr<SourceWatch>(new SourceWatch(std::move(impl)));
}

int SourceWatch::Builds() const { return impl_->builds; }
int SourceWatch::Failures() const { return impl_->failures; }

}  // namespace pellumo::tools
