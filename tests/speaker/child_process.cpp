/*
 * Starts a program with its standard handles sent to files, a pipe or /dev/null, and follows it
 * until it is reaped. The first waitpid that returns the child sets reaped_; from then on its
 * process number is not used again, since the system may give it to another process. The helpers
 * at the end read what a program wrote, from a file or line by line from a descriptor.
 */
#include "tests/speaker/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/host/exec_arguments.h"

extern char** environ;

namespace speaker_test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollStep = std::chrono::milliseconds(5);

// Copies this process's environment without the names in `changes`, then adds those that have a
// value. A name without one is thereby removed, and a changed name does not appear twice.
std::vector<std::string> Environment(const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (!changes.contains(entry.substr(0, entry.find('=')))) env.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

}  // namespace

Child::Child(const ChildOptions& options) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int pipeFds[2] = {-1, -1};
  if (options.stdoutFile) {
    posix_spawn_file_actions_addopen(&actions, 1, options.stdoutFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else if (options.pipeStdout) {
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    // Both pipe ends close on exec, but the copy that dup2 makes at 1 does not, so the child keeps
    // only its standard output.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, options.stderrFile ? options.stderrFile->c_str() : "/dev/null",
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = options.argv;
  std::vector<std::string> env = Environment(options.environment);
  std::vector<char*> argv = host::ExecVector(args);
  std::vector<char*> envp = host::ExecVector(env);
  // The error comes back as the result and not in errno, hence strerror(failed) below.
  const int failed = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the write end too, a reader would never see end of file after the
  // child's exit.
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  stdoutFd_ = pipeFds[0];
  if (failed != 0) {
    if (stdoutFd_ >= 0) close(stdoutFd_);
    throw std::runtime_error("cannot start " + options.argv[0] + ": " + std::strerror(failed));
  }
}

Child::~Child() {
  // SIGKILL cannot be ignored, so the wait without a limit in Stop comes to an end.
  if (Running()) Stop(SIGKILL);
  if (stdoutFd_ >= 0) close(stdoutFd_);
}

bool Child::Running() {
  if (reaped_) return false;
  // With WNOHANG the result is 0 while the child still runs.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

std::optional<int> Child::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Running() && Clock::now() < deadline) std::this_thread::sleep_for(kPollStep);
  // No value means either that time ran out, with the child left running, or that a signal ended
  // it; Running tells the two apart.
  if (!reaped_ || !WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

// Waits without a limit after the signal, so the signal must be one that ends the child.
void Child::Stop(int signal) {
  if (!Running()) return;
  kill(pid_, signal);
  if (waitpid(pid_, &status_, 0) == pid_) reaped_ = true;
}

// A file that cannot be opened gives an empty text, the same as an empty file.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns the lines up to and including the first that starts with `prefix`. On a timeout or end
// of file there is no value, and the lines read so far are lost.
std::optional<std::vector<std::string>> ReadLinesUntil(int fd, const std::string& prefix,
                                                       std::chrono::milliseconds timeout) {
  std::vector<std::string> lines;
  const auto deadline = Clock::now() + timeout;
  std::string line;
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The cast rounds down, so without the 1 added the last fraction of a millisecond would become
    // a timeout of 0 and a busy loop.
    if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
    char c = 0;
    // One byte at a time, so that nothing after the matching line is taken and a later call starts
    // at the next one.
    if (read(fd, &c, 1) != 1) return std::nullopt;
    if (c != '\n') {
      line += c;
      continue;
    }
    lines.push_back(line);
    if (line.starts_with(prefix)) return lines;
    line.clear();
  }
  return std::nullopt;
}

}  // namespace speaker_test
