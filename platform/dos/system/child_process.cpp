#include "platform/dos/system/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/dos/files/host_error.h"
#include "platform/dos/files/path_at.h"
#include "platform/dos/system/child_terminal_type.h"
#include "platform/dos/system/machine_state.h"
#include "platform/host/exec_arguments.h"
#include "platform/host/unique_fd.h"
#include "platform/runtime/error_codes.h"

namespace dos::system {
namespace {

// Where the terminal type's entry is kept, beside the machine's state.
constexpr std::string_view kTerminfoDirectory = "terminfo";
// Without a process descriptor to wait on, how often the relay looks whether the child ended.
constexpr int kExitPollMilliseconds = 10;
// Keys typed faster than the child reads them are held up to this many bytes.
constexpr std::size_t kLargestKeyBacklog = 4096;
constexpr std::size_t kRelayChunk = 4096;

struct PseudoTerminal {
  host::UniqueFd master;
  host::UniqueFd slave;
};

std::optional<PseudoTerminal> OpenPseudoTerminal(int columns, int rows) {
  PseudoTerminal terminal;
  terminal.master.Reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!terminal.master.valid() || grantpt(terminal.master.get()) != 0 || unlockpt(terminal.master.get()) != 0) {
    return std::nullopt;
  }
  std::array<char, 128> name{};
  if (ptsname_r(terminal.master.get(), name.data(), name.size()) != 0) return std::nullopt;
  terminal.slave.Reset(open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!terminal.slave.valid()) return std::nullopt;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(terminal.slave.get(), TIOCSWINSZ, &size);
  fcntl(terminal.master.get(), F_SETFL, fcntl(terminal.master.get(), F_GETFL) | O_NONBLOCK);
  return terminal;
}

// The host's environment with the terminal type of the screen that shows the child's output.
std::vector<std::string> ChildEnvironment() {
  const std::optional<std::string> stateDirectory = StateDirectory();
  const std::string terminfo = stateDirectory.value_or("") + "/" + std::string(kTerminfoDirectory);
  const bool described = stateDirectory && ProvideTerminalEntry(terminfo);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!text.starts_with("TERM=") && !text.starts_with("TERMINFO=")) environment.emplace_back(text);
  }
  environment.emplace_back("TERM=" + std::string(described ? kChildTerminalType : kPlainTerminalType));
  if (described) environment.emplace_back("TERMINFO=" + terminfo);
  return environment;
}

// Between fork and exec: only async-signal-safe calls. Reports exec's errno through the pipe. The
// program is its name in a directory (AT_FDCWD, or a descriptor for a path past the host's limit),
// which stays open in the child: the interpreter of a script reads the script through it.
[[noreturn]] void BecomeChild(const files::PathAt& program, char* const argv[], char* const envp[], int terminal,
                              int standardOutput, int errorPipe) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &byDefault, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setsid();
  ioctl(terminal, TIOCSCTTY, 0);
  dup2(standardOutput >= 0 ? standardOutput : terminal, STDOUT_FILENO);
  dup2(terminal, STDIN_FILENO);
  dup2(terminal, STDERR_FILENO);
  fcntl(STDOUT_FILENO, F_SETFD, 0);  // dup2 onto itself keeps a close-on-exec flag
  if (program.directory() != AT_FDCWD) fcntl(program.directory(), F_SETFD, 0);
  execveat(program.directory(), program.name(), argv, envp, 0);
  const int error = errno;
  [[maybe_unused]] const ssize_t reported = write(errorPipe, &error, sizeof error);
  _exit(127);
}

bool TryReap(pid_t child) {
  int status = 0;
  pid_t reaped = 0;
  do {
    reaped = waitpid(child, &status, WNOHANG);
  } while (reaped < 0 && errno == EINTR);
  return reaped != 0;  // ended, or not ours to wait for any more
}

void Reap(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// Until the child has run its program or failed to: the errno of a failed exec, 0 once the
// program runs, or nothing when this program is asked to end meanwhile, which does not wait for a
// child that a busy machine is slow to run (the child gets its terminal's hang-up all the same).
std::optional<int> AwaitExec(int errorReader, int giveUpFd) {
  for (;;) {
    std::array<pollfd, 2> watched = {pollfd{errorReader, POLLIN, 0}, pollfd{giveUpFd, POLLIN, 0}};
    const nfds_t count = giveUpFd >= 0 ? 2 : 1;
    if (poll(watched.data(), count, -1) < 0) continue;
    if (count == 2 && watched[1].revents != 0) return std::nullopt;
    if (watched[0].revents == 0) continue;
    int execError = 0;
    const ssize_t got = read(errorReader, &execError, sizeof execError);
    if (got < 0 && errno == EINTR) continue;
    return got == static_cast<ssize_t>(sizeof execError) ? execError : 0;
  }
}

// Shows what the terminal holds now, its answers queued for the child. Returns false once no
// program holds the terminal open.
bool ShowAvailable(int master, const ChildTerminal& terminal, std::string& backlog) {
  std::array<char, kRelayChunk> chunk{};
  for (;;) {
    const ssize_t got = read(master, chunk.data(), chunk.size());
    if (got > 0) {
      backlog += terminal.showOutput(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && errno == EAGAIN;  // EIO: the last holder of the other side has closed it
  }
}

// Returns false once the keyboard has gone.
bool PassKeys(int keyboard, std::string& backlog) {
  std::array<char, kRelayChunk> chunk{};
  const ssize_t got = read(keyboard, chunk.data(), chunk.size());
  if (got > 0) backlog.append(chunk.data(), static_cast<std::size_t>(got));
  return got > 0 || (got < 0 && (errno == EINTR || errno == EAGAIN));
}

void FeedChild(int master, std::string& backlog) {
  const ssize_t put = write(master, backlog.data(), backlog.size());
  if (put > 0) backlog.erase(0, static_cast<std::size_t>(put));
}

void Relay(pid_t child, int master, const ChildTerminal& terminal) {
  const host::UniqueFd childEnd(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
  constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
  bool terminalOpen = true;
  bool keyboardOpen = terminal.keyboardFd >= 0;
  std::string backlog = terminal.typedAhead;
  while (!TryReap(child)) {
    std::array<pollfd, 4> watched{};
    std::size_t count = 0;
    const auto watch = [&](bool wanted, int fd, short events) -> pollfd* {
      if (!wanted) return nullptr;
      watched[count] = {fd, events, 0};
      return &watched[count++];
    };
    const short terminalEvents = static_cast<short>(POLLIN | (backlog.empty() ? 0 : POLLOUT));
    const pollfd* const output = watch(terminalOpen, master, terminalEvents);
    const pollfd* const keyInput =
        watch(keyboardOpen && backlog.size() < kLargestKeyBacklog, terminal.keyboardFd, POLLIN);
    watch(childEnd.valid(), childEnd.get(), POLLIN);
    const pollfd* const giveUp = watch(terminal.giveUpFd >= 0, terminal.giveUpFd, POLLIN);
    const int timeout = childEnd.valid() ? -1 : kExitPollMilliseconds;
    if (poll(watched.data(), count, timeout) < 0) continue;
    if (giveUp != nullptr && giveUp->revents != 0) return;
    if (output != nullptr && (output->revents & (POLLIN | kGone)) != 0) {
      terminalOpen = ShowAvailable(master, terminal, backlog);
    }
    if (output != nullptr && terminalOpen && (output->revents & POLLOUT) != 0) {
      FeedChild(master, backlog);
    }
    if (keyInput != nullptr && (keyInput->revents & (POLLIN | kGone)) != 0) {
      keyboardOpen = PassKeys(terminal.keyboardFd, backlog);
      if (!keyboardOpen && terminal.terminalGone) terminal.terminalGone();
    }
  }
  // What the child wrote before it ended; a program that it left behind may keep writing, but the
  // relay ends with the child.
  if (terminalOpen) ShowAvailable(master, terminal, backlog);
}

}  // namespace

int RunChild(const std::string& hostPath, const std::vector<std::string>& arguments, const ChildTerminal& terminal) {
  std::optional<PseudoTerminal> pseudoTerminal = OpenPseudoTerminal(terminal.columns, terminal.rows);
  if (!pseudoTerminal) return rt::kNotEnoughMemory;
  std::array<int, 2> errorPipe{};
  if (pipe2(errorPipe.data(), O_CLOEXEC) != 0) return rt::kNotEnoughMemory;
  host::UniqueFd errorReader(errorPipe[0]);
  host::UniqueFd errorWriter(errorPipe[1]);

  std::vector<std::string> argv = arguments;
  argv.insert(argv.begin(), hostPath);
  std::vector<std::string> environment = ChildEnvironment();
  const std::vector<char*> argvPointers = host::ExecVector(argv);
  const std::vector<char*> environmentPointers = host::ExecVector(environment);

  const files::PathAt program(hostPath);
  if (!program.Reached()) return files::CodeOfErrno(errno);
  const pid_t child = fork();
  if (child < 0) return files::CodeOfErrno(errno);
  if (child == 0) {
    BecomeChild(program, argvPointers.data(), environmentPointers.data(), pseudoTerminal->slave.get(),
                terminal.standardOutputFd, errorWriter.get());
  }
  errorWriter.Reset();
  pseudoTerminal->slave.Reset();

  const std::optional<int> execError = AwaitExec(errorReader.get(), terminal.giveUpFd);
  if (!execError) return 0;
  if (*execError != 0) {
    Reap(child);
    return files::CodeOfErrno(*execError);
  }
  Relay(child, pseudoTerminal->master.get(), terminal);
  return 0;
}

}  // namespace dos::system
