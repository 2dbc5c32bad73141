/*
 * Starts host programs through posix_spawnp, each leading its own process group, and ends them by
 * killing that group. Child keeps a long-running program whose output goes to a log, while Run
 * drives one to its end and reads its output through a pipe. Both go through Spawn, which needs
 * the group id to equal the pid, since EndGroup signals the negated pid. A pid may be signalled
 * only until it is reaped, which is what reaped_ tracks in Child.
 */
#include "tests/realterm/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "harness/poll_until.h"

extern char** environ;

namespace realterm {
namespace {

using Clock = std::chrono::steady_clock;

// Its count is also handed to poll, which takes milliseconds, so a wait in Run notices its
// deadline within about 20 ms.
constexpr harness::Duration kPollSlice(20);

// Variables that would point the programs at the test runner's own terminal or display, or pick
// colours for them, instead of what each test sets up.
constexpr std::string_view kDropped[] = {"DISPLAY", "WAYLAND_DISPLAY", "TERM", "COLORTERM", "NO_COLOR",
                                         "LINES",   "COLUMNS",         "TMUX", "STY"};
constexpr std::string_view kSettingsPrefix = "KALVINOR_";

// "TERM=xterm" gives "TERM"; an entry without '=' is its own name, as find then returns npos.
std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// The pointers reach into `texts`, which must outlive them unchanged; the closing null is the end
// mark that argv and envp need.
std::vector<char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (const std::string& text : texts) out.push_back(const_cast<char*>(text.c_str()));
  out.push_back(nullptr);
  return out;
}

[[noreturn]] void Fail(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

// Spawns the program in a new process group with the given descriptors in place of 0, 1, 2 and
// (when not -1) 3.
pid_t Spawn(const Arguments& arguments, const Environment& environment, int out, int err, int extraFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Descriptors 1 and 2 are filled before 3, so a log that happens to be open as 3 is copied
  // before extraFd replaces it.
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Blocked and ignored signals would otherwise be inherited from the test runner; the program
  // starts with none blocked and default actions.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, arguments.front().c_str(), &actions, &attributes, Pointers(arguments).data(),
                                 Pointers(environment).data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) Fail("cannot start " + arguments.front(), error);
  return pid;
}

void EndGroup(pid_t pid) {
  kill(-pid, SIGKILL);
  // A signal can interrupt the wait; without the retry the killed program would stay a zombie.
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Environment CleanEnvironment() {
  Environment out;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name = NameOf(*entry);
    bool dropped = name.starts_with(kSettingsPrefix);
    for (const std::string_view other : kDropped) dropped = dropped || name == other;
    if (!dropped) out.emplace_back(*entry);
  }
  return out;
}

Environment With(Environment base, const std::string& name, const std::string& value) {
  // Whole names are compared, so setting TERM leaves TERMINFO alone.
  std::erase_if(base, [&](const std::string& entry) { return NameOf(entry) == name; });
  base.push_back(name + "=" + value);
  return base;
}

Child::Child(const Arguments& arguments, const Environment& environment, const std::filesystem::path& log,
             int extraFd) {
  const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (logFd < 0) Fail("cannot open " + log.string(), errno);
  try {
    pid_ = Spawn(arguments, environment, logFd, logFd, extraFd);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the log is closed here.
    close(logFd);
    throw;
  }
  close(logFd);
}

Child::~Child() {
  if (!reaped_) EndGroup(pid_);
}

bool Child::Running() {
  if (reaped_) return false;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the program still runs.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    reaped_ = true;
    kill(-pid_, SIGKILL);  // whatever it left behind in its group
  }
  return !reaped_;
}

CommandResult Run(const Arguments& arguments, const Environment& environment, harness::Duration timeout) {
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) Fail("cannot make a pipe", errno);
  pid_t pid = -1;
  try {
    pid = Spawn(arguments, environment, output[1], 2, -1);
  } catch (...) {
    close(output[0]);
    close(output[1]);
    throw;
  }
  // While this process held the write end, read would never report the end of the output.
  close(output[1]);
  CommandResult result;
  const auto deadline = Clock::now() + timeout;
  bool open = true;
  while (open && Clock::now() < deadline) {
    pollfd ready{output[0], POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(kPollSlice.count())) <= 0) continue;
    char chunk[4096];
    const ssize_t got = read(output[0], chunk, sizeof chunk);
    if (got > 0) {
      result.output.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      open = false;
    }
  }
  close(output[0]);
  int status = 0;
  // Reading and waiting share one deadline: of 1000 ms, output that ends after 300 leaves 700 for
  // the exit.
  const auto left = std::chrono::duration_cast<harness::Duration>(deadline - Clock::now());
  const bool reaped = harness::PollUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, left, kPollSlice);
  if (reaped) {
    result.finished = true;
    // Death by a signal is reported as a shell does it: SIGKILL, 9, gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    // On a timeout exitCode stays -1, and the output read so far is still returned.
    EndGroup(pid);
  }
  return result;
}

bool WaitUntil(const std::function<bool()>& condition, harness::Duration timeout) {
  return harness::PollUntil(condition, timeout, kPollSlice);
}

}  // namespace realterm
