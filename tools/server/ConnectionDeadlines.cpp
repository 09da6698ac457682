/*
 * Keeps a clock per connection and ends the sockets whose clock has run out. The server's
 * callbacks add, restart and remove entries in one map; a single thread sweeps that map, and the
 * mutex covers both sides. Each entry holds the peer address seen at opening, which the sweep
 * compares before it shuts a descriptor. Totals go to the report callback between sweeps.
 */
#include "ConnectionDeadlines.h"

#include <microhttpd.h>

#include <algorithm>
#include <cstring>

namespace pellumo::tools {
namespace {

std::chrono::steady_clock::duration Deadline(unsigned seconds) {
  using Steady = std::chrono::steady_clock;
  // The maximum stands for no deadline: elapsed time stays below it. Only compare it; added to a
  // time point it would overflow.
  return seconds > 0 ? Steady::duration(std::chrono::seconds(seconds)) : Steady::duration::max();
}

}  // namespace

ConnectionDeadlines::ConnectionDeadlines(unsigned headerSeconds, unsigned bodySeconds, Report report)
    : headerSeconds_(headerSeconds), bodySeconds_(bodySeconds), report_(std::move(report)) {}

ConnectionDeadlines::~ConnectionDeadlines() { Stop(); }

void ConnectionDeadlines::Start() {
  // After Stop, `stopping_` stays true, so a thread started again ends at once.
  if ((headerSeconds_ > 0 || bodySeconds_ > 0) && !thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void ConnectionDeadlines::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  sweep_.notify_all();
  // Joined with the mutex released, since Run must take it again to leave its wait.
  if (thread_.joinable()) thread_.join();
}

void ConnectionDeadlines::Opened(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  if (!info) return;
  Tracked t;
  t.fd = info->connect_fd;
  t.peerLength = sizeof t.peer;
  // Length 0 matches no real address, so the sweep leaves such a connection alone.
  if (::getpeername(t.fd, reinterpret_cast<sockaddr*>(&t.peer), &t.peerLength) != 0) t.peerLength = 0;
  t.since = Steady::now();
  std::lock_guard lock(mutex_);
  tracked_[connection] = t;
}

void ConnectionDeadlines::Closed(MHD_Connection* connection) {
  std::lock_guard lock(mutex_);
  tracked_.erase(connection);
}

void ConnectionDeadlines::Waiting(MHD_Connection* connection, Wait wait) {
  std::lock_guard lock(mutex_);
  if (auto it = tracked_.find(connection); it != tracked_.end()) {
    it->second.wait = wait;
    it->second.since = Steady::now();
  }
}

void ConnectionDeadlines::Run() {
  const Steady::duration header = Deadline(headerSeconds_);
  const Steady::duration body = Deadline(bodySeconds_);
  // Even a 1 s deadline gives 1000 / 4 = 250 ms.
  const auto every = std::min<Steady::duration>(std::chrono::milliseconds(250), std::min(header, body) / 4);
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    sweep_.wait_for(lock, every, [this] { return stopping_; });
    if (stopping_) break;
    const Steady::time_point now = Steady::now();
    std::uint64_t headers = 0, bodies = 0;
    for (auto& [connection, t] : tracked_) {
      if (t.wait == Wait::Nothing || now - t.since < (t.wait == Wait::Header ? header : body)) continue;
      const bool wasBody = t.wait == Wait::Body;
      t.wait = Wait::Nothing;  // once
      sockaddr_storage peer{};
      socklen_t length = sizeof peer;
      if (::getpeername(t.fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || length != t.peerLength ||
          std::memcmp(&peer, &t.peer, length) != 0)
        continue;
      ::shutdown(t.fd, SHUT_RDWR);
      ++(wasBody ? bodies : headers);
    }
    if ((headers == 0 && bodies == 0) || !report_) continue;
    // The callback may take its time without holding up Opened, Closed or Waiting.
    lock.unlock();
    if (headers > 0) report_(Wait::Header, headers);
    if (bodies > 0) report_(Wait::Body, bodies);
    lock.lock();
  }
}

}  // namespace pellumo::tools
