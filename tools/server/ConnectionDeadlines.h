#pragma once
// Deadlines for what a libmicrohttpd server's connections must send: a whole request header
// within so many seconds of the connection's start (or of the end of its previous request), and
// a whole body within so many seconds of its header. A client that sends a byte at a time keeps
// the daemon's idle timeout away for as long as it likes; this does not. A thread looks a few
// times a second and shuts an overdue connection's socket under the daemon's feet, which sees the
// client gone; the descriptor is checked to still be that connection's first (the daemon tells of
// a closed connection before it closes the socket, so the table never holds a reused one).
//
// The servers call Opened/Closed from MHD_OPTION_NOTIFY_CONNECTION and Waiting as a request moves on.
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

struct MHD_Connection;

namespace pellumo::tools {

class ConnectionDeadlines {
 public:
  enum class Wait { Header, Body, Nothing };
  // Told, outside the lock, how many connections were closed for waiting too long for `what`.
  using Report = std::function<void(Wait what, std::uint64_t closed)>;

  // 0 seconds: no deadline for that part. The thread starts only when there is one.
  ConnectionDeadlines(unsigned headerSeconds, unsigned bodySeconds, Report report);
  ~ConnectionDeadlines();  // Stop
  ConnectionDeadlines(const ConnectionDeadlines&) = delete;
  ConnectionDeadlines& operator=(const ConnectionDeadlines&) = delete;

  void Start();
  void Stop();  // no connection is shut after it returns; again is harmless

  // A new connection waits for its header.
  void Opened(MHD_Connection* connection);
  void Closed(MHD_Connection* connection);
  // What the connection waits for from now on.
  void Waiting(MHD_Connection* connection, Wait wait);

 private:
  using Steady = std::chrono::steady_clock;
  struct Tracked {
    int fd = -1;
    sockaddr_storage peer{};
    socklen_t peerLength = 0;
    Steady::time_point since;
    Wait wait = Wait::Header;
  };
  void Run();

  const unsigned headerSeconds_;
  const unsigned bodySeconds_;
  const Report report_;
  std::mutex mutex_;
  std::map<MHD_Connection*, Tracked> tracked_;  // under mutex_
  bool stopping_ = false;                       // under mutex_
  std::condition_variable sweep_;
  std::thread thread_;
};

}  // namespace pellumo::tools
