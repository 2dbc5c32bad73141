#include "harness/session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "harness/keys.h"
#include "harness/poll_until.h"
#include "platform/host/exec_arguments.h"

extern char** environ;

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

// The variables that every run starts from, so that the harness's own terminal never leaks in.
const std::map<std::string, std::string> kDefaultEnvironment = {
    {"TERM", "xterm-256color"},
    {"COLORTERM", "truecolor"},
    {"LC_ALL", "C.UTF-8"},
};
constexpr std::string_view kSettingsPrefix = "KALVINOR_";
// ncurses takes these over the terminal's real size.
const std::vector<std::string> kSizeOverrides = {"LINES", "COLUMNS"};

// After the program has ended, how long its last output may take to come through the terminal.
constexpr Duration kDrainLimit = Duration(1'000 * kSlowdown);
// How often a wait for the exit looks at the child, since poll does not see it end.
constexpr Duration kExitPollSlice = Duration(10);
// How often a wait for the program to wait to write looks at it.
constexpr Duration kStallPollSlice = Duration(10);
// poll(2), where the system has it beside ppoll(2); and how many of its descriptors are looked at.
#ifdef SYS_poll
constexpr long kPollCall = SYS_poll;
#else
constexpr long kPollCall = -1;
#endif
constexpr unsigned long kMostWatched = 16;
// What a program opens to reach its own terminal, which the harness makes the pseudo-terminal.
constexpr char kControllingTerminal[] = "/dev/tty";

// What the child reports through the close-on-exec pipe when it cannot run the program.
struct StartFailure {
  int step;
  int error;
};
enum StartStep { kTakeTerminal, kChangeDirectory, kRun };
constexpr std::array<const char*, 3> kStepNames = {"make the terminal its own", "change to the working directory",
                                                   "run it"};

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

std::vector<std::string> BuildEnvironment(const Options& options) {
  std::map<std::string, std::string> vars;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    std::string name(text.substr(0, equals));
    if (name.starts_with(kSettingsPrefix) ||
        std::find(kSizeOverrides.begin(), kSizeOverrides.end(), name) != kSizeOverrides.end()) {
      continue;
    }
    vars[name] = std::string(text.substr(equals + 1));
  }
  for (const auto& [name, value] : kDefaultEnvironment) vars[name] = value;
  for (const auto& [name, value] : options.environment) {
    if (value) {
      vars[name] = *value;
    } else {
      vars.erase(name);
    }
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

// An open file for a redirection, closed when the session has started.
class Redirection {
 public:
  Redirection(const std::optional<std::filesystem::path>& path, int flags, int target) : target_(target) {
    if (!path) return;
    fd_ = open(path->c_str(), flags | O_CLOEXEC, 0644);
    if (fd_ < 0) Fail("cannot open " + path->string());
  }
  ~Redirection() {
    if (fd_ >= 0) close(fd_);
  }
  Redirection(const Redirection&) = delete;
  Redirection& operator=(const Redirection&) = delete;
  // In the child: puts the file in place of its standard handle.
  bool Apply() const { return fd_ < 0 || dup2(fd_, target_) == target_; }

 private:
  int fd_ = -1;
  int target_;
};

[[noreturn]] void ChildFails(int pipe, StartStep step) {
  const StartFailure failure{step, errno};
  [[maybe_unused]] const ssize_t ignored = write(pipe, &failure, sizeof failure);
  _exit(127);
}

// What the child needs, all made before the fork.
struct ChildPlan {
  int slave;
  int reportPipe;
  bool controllingTerminal;
  std::array<const Redirection*, 3> redirections;
  const char* directory;  // nullptr: stay
  char* const* argv;
  char* const* envp;
};

// The terminal as the standard handles of a new session; as its controlling terminal too when
// asked, which is what login_tty does.
bool TakeTerminal(const ChildPlan& plan) {
  if (plan.controllingTerminal) return login_tty(plan.slave) == 0;
  if (setsid() < 0) return false;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (dup2(plan.slave, fd) != fd) return false;
  }
  return plan.slave <= STDERR_FILENO || close(plan.slave) == 0;
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void RunChild(const ChildPlan& plan) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  if (!TakeTerminal(plan)) ChildFails(plan.reportPipe, kTakeTerminal);
  for (const Redirection* redirection : plan.redirections) {
    if (!redirection->Apply()) ChildFails(plan.reportPipe, kTakeTerminal);
  }
  if (plan.directory != nullptr && chdir(plan.directory) != 0) {
    ChildFails(plan.reportPipe, kChangeDirectory);
  }
  execve(plan.argv[0], plan.argv, plan.envp);
  ChildFails(plan.reportPipe, kRun);
}

int Milliseconds(Duration wait) { return static_cast<int>(std::clamp<Duration::rep>(wait.count(), 0, 1'000'000)); }

}  // namespace

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  switch (status.kind) {
    case ExitStatus::Kind::kRunning:
      return out << "still running";
    case ExitStatus::Kind::kExited:
      return out << "exit code " << status.value;
    case ExitStatus::Kind::kSignalled: {
      const char* name = sigabbrev_np(status.value);
      return out << "killed by signal " << status.value << " (SIG" << (name ? name : "?") << ")";
    }
  }
  return out;
}

std::string TtyModes::ToString() const {
  std::ostringstream out;
  out << std::hex << value.c_iflag << ':' << value.c_oflag << ':' << value.c_cflag << ':' << value.c_lflag;
  for (const cc_t cc : value.c_cc) out << ':' << static_cast<unsigned>(cc);
  return out.str();
}

std::ostream& operator<<(std::ostream& out, const TtyModes& modes) { return out << modes.ToString(); }

Session::Session(Options options) : screen_(options.columns, options.rows) {
  std::vector<std::string> args = {options.program};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> env = BuildEnvironment(options);
  std::vector<char*> argv = host::ExecVector(args);
  std::vector<char*> envp = host::ExecVector(env);
  const Redirection in(options.stdinFile, O_RDONLY, STDIN_FILENO);
  const Redirection out(options.stdoutFile, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
  const Redirection err(options.stderrFile, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
  const std::string directory = options.workingDirectory ? options.workingDirectory->string() : "";

  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.columns);
  size.ws_row = static_cast<unsigned short>(options.rows);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) Fail("cannot open a pseudo-terminal");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  tcgetattr(slave, &initialModes_.value);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    close(slave);
    close(master_);
    Fail("cannot make a pipe");
  }
  const ChildPlan plan{slave,
                       report[1],
                       options.controllingTerminal,
                       {&in, &out, &err},
                       directory.empty() ? nullptr : directory.c_str(),
                       argv.data(),
                       envp.data()};
  pid_ = fork();
  if (pid_ == 0) RunChild(plan);
  const int forkError = errno;
  close(slave);
  close(report[1]);
  if (pid_ < 0) {
    close(report[0]);
    close(master_);
    errno = forkError;
    Fail("cannot fork to run " + options.program);
  }
  StartFailure failure{};
  ssize_t got = 0;
  do {
    got = read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got > 0) {
    Reap(0);
    close(master_);
    errno = failure.error;
    Fail("cannot " + std::string(kStepNames.at(static_cast<std::size_t>(failure.step))) + " for " + options.program);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  answer_ = options.answer;
  if (!answer_) screen_.OnReply([this](std::string_view reply) { Send(reply); });
}

Session::~Session() {
  // The child leads its own process group, so this also ends what it started and left behind.
  kill(-pid_, SIGKILL);
  if (status_.kind == ExitStatus::Kind::kRunning) {
    kill(pid_, SIGKILL);
    Reap(0);
  }
  close(master_);
}

bool Session::Reap(int flags) {
  int raw = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &raw, flags);
  } while (got < 0 && errno == EINTR);
  if (got != pid_) return false;
  status_ = WIFSIGNALED(raw) ? KilledBy(WTERMSIG(raw)) : Exited(WEXITSTATUS(raw));
  return true;
}

bool Session::Pump(Duration wait) {
  if (closed_) return false;
  // While the terminal holds back what it sends (the program reads no faster), it waits for room
  // as well as for output.
  pollfd ready{master_, static_cast<short>(unsent_.empty() ? POLLIN : POLLIN | POLLOUT), 0};
  if (poll(&ready, 1, Milliseconds(wait)) <= 0) return false;
  Flush();
  bool any = false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      const std::string_view bytes(buffer, static_cast<std::size_t>(n));
      output_.append(bytes);
      screen_.Feed(bytes);
      if (answer_) Send(answer_(bytes));
      any = true;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // EAGAIN: all read for now. EIO (or 0): every writer has closed the terminal.
      closed_ = !(n < 0 && errno == EAGAIN);
      return any;
    }
  }
}

void Session::Send(std::string_view bytes) {
  unsent_.append(bytes);
  Flush();
}

bool Session::Flush() {
  std::size_t sent = 0;
  bool taking = true;
  while (sent < unsent_.size()) {
    const ssize_t n = write(master_, unsent_.data() + sent, unsent_.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      taking = n < 0 && errno == EAGAIN;
      break;
    }
  }
  unsent_.erase(0, sent);
  return taking;
}

void Session::Type(std::string_view bytes) {
  const auto deadline = Clock::now() + kDefaultTimeout;
  unsent_.append(bytes);
  while (!unsent_.empty()) {
    if (!Flush() || Clock::now() >= deadline) Fail("cannot type at " + std::to_string(pid_));
    if (!unsent_.empty()) Pump(kExitPollSlice);  // the program may be waiting for us to read before it reads
  }
}

void Session::Key(std::string_view name) { Type(KeyBytes(name)); }

bool Session::WaitFor(const std::function<bool(const harness::Screen&)>& done, Duration timeout) {
  const auto deadline = Clock::now() + timeout;
  Pump(Duration(0));
  for (;;) {
    if (done(screen_)) return true;
    const auto left = std::chrono::duration_cast<Duration>(deadline - Clock::now());
    if (closed_ || left <= Duration(0)) return false;
    Pump(left);
  }
}

bool Session::WaitForText(std::string_view text, Duration timeout) {
  return WaitFor([text](const harness::Screen& s) { return s.Contains(text); }, timeout);
}

bool Session::WaitForTextOnRow(std::string_view text, int row, Duration timeout) {
  return WaitFor([text, row](const harness::Screen& s) { return s.Find(text, row).has_value(); }, timeout);
}

bool Session::WaitQuiet(Duration quiet, Duration timeout) {
  const auto deadline = Clock::now() + timeout;
  auto lastOutput = Clock::now();
  for (;;) {
    const auto now = Clock::now();
    const auto quietLeft = std::chrono::duration_cast<Duration>(lastOutput + quiet - now);
    if (closed_ || quietLeft <= Duration(0)) return true;
    if (now >= deadline) return false;
    const auto timeLeft = std::chrono::duration_cast<Duration>(deadline - now);
    if (Pump(std::min(quietLeft, timeLeft))) lastOutput = Clock::now();
  }
}

ExitStatus Session::WaitExit(Duration timeout) {
  const auto deadline = Clock::now() + timeout;
  while (status_.kind == ExitStatus::Kind::kRunning) {
    Pump(kExitPollSlice);
    if (Reap(WNOHANG)) break;
    if (Clock::now() >= deadline) return StillRunning();
  }
  // The terminal reports its last writer gone only once all that was written has been read.
  const auto drainDeadline = Clock::now() + kDrainLimit;
  while (!closed_ && Clock::now() < drainDeadline) Pump(kExitPollSlice);
  return status_;
}

ExitStatus Session::WaitExitUnread(Duration timeout) {
  const bool ended = PollUntil([this] { return status_.kind != ExitStatus::Kind::kRunning || Reap(WNOHANG); }, timeout,
                               kExitPollSlice);
  return ended ? status_ : StillRunning();
}

void Session::HangUp() {
  if (master_ < 0) return;
  close(master_);
  master_ = -1;
  closed_ = true;
}

void Session::Signal(int signal) {
  if (status_.kind == ExitStatus::Kind::kRunning && kill(pid_, signal) != 0) {
    Fail("cannot signal " + std::to_string(pid_));
  }
}

void Session::Resize(int columns, int rows) {
  Pump(Duration(0));
  screen_.Resize(columns, rows);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) Fail("cannot resize the terminal");
}

const Screen& Session::Screen() {
  Pump(Duration(0));
  return screen_;
}

const std::string& Session::Output() {
  Pump(Duration(0));
  return output_;
}

TtyModes Session::TerminalModes() const {
  TtyModes modes;
  if (tcgetattr(master_, &modes.value) != 0) Fail("cannot read the terminal's modes");
  return modes;
}

long Session::WriteCalls() const {
  std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
  std::string field;
  long value = 0;
  while (io >> field >> value) {
    if (field == "syscw:") return value;
  }
  return -1;
}

bool Session::WaitsToWrite() const {
  // The system call that the program is in, and its arguments, as the kernel shows them:
  // "NUMBER ARG1 ARG2 ...", in hexadecimal but for the number.
  const std::string proc = "/proc/" + std::to_string(pid_);
  std::ifstream syscall(proc + "/syscall");
  long number = -1;
  std::array<unsigned long, 3> args{};
  syscall >> number >> std::hex >> args[0] >> args[1];
  if (!syscall) return false;
  std::array<char, 64> terminal{};
  if (ptsname_r(master_, terminal.data(), terminal.size()) != 0) Fail("cannot name the terminal");
  const auto isTerminal = [&](long fd) {
    std::error_code ignored;
    const std::filesystem::path file = std::filesystem::read_symlink(proc + "/fd/" + std::to_string(fd), ignored);
    return file == terminal.data() || file == kControllingTerminal;
  };
  if (number == SYS_write) return isTerminal(static_cast<long>(args[0]));
  if (number != SYS_ppoll && number != kPollCall) return false;
  // A wait for descriptors: its pollfd array, read from the program's memory.
  std::vector<pollfd> watched(std::min<unsigned long>(args[1], kMostWatched));
  const int memory = open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (memory < 0) Fail("cannot read the program's memory");
  const ssize_t got = pread(memory, watched.data(), watched.size() * sizeof(pollfd), static_cast<off_t>(args[0]));
  close(memory);
  if (got != static_cast<ssize_t>(watched.size() * sizeof(pollfd))) return false;
  return std::any_of(watched.begin(), watched.end(),
                     [&](const pollfd& entry) { return (entry.events & POLLOUT) != 0 && isTerminal(entry.fd); });
}

bool Session::WaitUntilItWaitsToWrite(Duration timeout) const {
  return PollUntil([this] { return WaitsToWrite(); }, timeout, kStallPollSlice);
}

}  // namespace harness
