#pragma once
// The QA driver: one command a line in, one JSON line out, `{"ok":true,...}` or
// `{"ok":false,"error":"..."}`. A bad command is answered, never fatal.
#include <iosfwd>
#include <string>

namespace pellumo::app {

class GameHost;

// What the game's callbacks of the QA driver's ad shortcuts saw.
struct DriverAdCallbacks {
  int interstitialClosed = 0;
  int videoRewards = 0;
  int videoClosed = 0;
  int videoFailed = 0;
};

class Driver {
 public:
  explicit Driver(GameHost& host) : host_(host) {}
  // The answer to one command line.
  std::string Execute(const std::string& line);
  // Commands from `in` until it ends or `quit`; answers to `out`, flushed a line at a time.
  void Run(std::istream& in, std::ostream& out);
  bool Finished() const { return finished_; }

 private:
  GameHost& host_;
  bool finished_ = false;
  DriverAdCallbacks adCallbacks_;
};

}  // namespace pellumo::app
