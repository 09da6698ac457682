#pragma once
// An executable run as a child process with its standard output read line by line, for tests
// that start one of the programs for real (a server that keeps running, limits of its own).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
 public:
  // Starts `argv` (argv[0] is the executable's path). With `openFiles`, the child may open no
  // more files than that (soft and hard limit), as on a machine with a low limit.
  explicit ChildProcess(const std::vector<std::string>& argv, std::optional<rlim_t> openFiles = std::nullopt) {
    // Made before the fork: the child calls only what is safe between fork and exec.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      if (openFiles) {
        rlimit limit{*openFiles, *openFiles};
        ::setrlimit(RLIMIT_NOFILE, &limit);
      }
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    out_ = ::fdopen(fds[0], "r");
  }
  ~ChildProcess() {
    Stop(SIGKILL);
    if (out_) std::fclose(out_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0 && out_; }
  pid_t Pid() const { return pid_; }

  // The next line of its standard output, without the newline; nothing once it has closed it.
  std::optional<std::string> ReadLine() {
    if (!out_) return std::nullopt;
    std::string line;
    for (int c; (c = std::fgetc(out_)) != EOF;) {
      if (c == '\n') return line;
      line += static_cast<char>(c);
    }
    return line.empty() ? std::nullopt : std::optional<std::string>(line);
  }

  // Lines up to and including the first that holds `text`; nothing when output ends first.
  std::optional<std::string> ReadUntil(const std::string& text, std::vector<std::string>* seen = nullptr) {
    while (auto line = ReadLine()) {
      if (seen) seen->push_back(*line);
      if (line->find(text) != std::string::npos) return line;
    }
    return std::nullopt;
  }

  // Sends `signal` and waits for the end; the exit status, or -1 when it did not exit normally.
  int Stop(int signal = SIGTERM) {
    if (pid_ <= 0) return exitStatus_;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitStatus_;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  int exitStatus_ = -1;
};

}  // namespace testsupport
