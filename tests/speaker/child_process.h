#pragma once
// Helper programs that a speaker test starts and stops by process id.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace speaker_test {

struct ChildOptions {
  std::vector<std::string> argv;  // argv[0] is looked up along PATH
  // On top of this process's environment: a value sets the variable, nullopt removes it.
  std::map<std::string, std::optional<std::string>> environment;
  // Standard output to a file (truncated), or to a pipe that stdout_fd() reads when unset and
  // pipe_stdout holds; otherwise /dev/null. Standard input is always /dev/null.
  std::optional<std::string> stdoutFile;
  bool pipeStdout = false;
  std::optional<std::string> stderrFile;  // else /dev/null
};

class Child {
 public:
  // Throws std::runtime_error when the program cannot be started.
  explicit Child(const ChildOptions& options);
  ~Child();  // kills it (SIGKILL) and reaps it if it still runs
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  int stdout_fd() const { return stdoutFd_; }

  // The exit code, or nullopt when it did not exit by itself within the timeout (it still runs)
  // or ended by a signal.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // Sends the signal and reaps it.
  void Stop(int signal);
  bool Running();

 private:
  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// The whole text of a file.
std::string ReadText(const std::string& path);
// Reads lines from fd up to one that starts with prefix: all of them, that one last; nullopt
// when none comes within the timeout.
std::optional<std::vector<std::string>> ReadLinesUntil(int fd, const std::string& prefix,
                                                       std::chrono::milliseconds timeout);

}  // namespace speaker_test
