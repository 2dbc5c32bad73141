// The console's lifecycle: the controlling terminal opened and put into raw mode, updates written
// in one piece, waits that repaint after a resize or a resume, the hand-over to a child program,
// and the restore on every way out.
#include "platform/crt/console/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/crt/console/renderer.h"
#include "platform/crt/console/known_terminals.h"
#include "platform/crt/console/settings.h"
#include "platform/crt/console/terminal_description.h"
#include "platform/crt/console/terminal_io.h"
#include "platform/crt/console/terminal_query.h"
#include "platform/runtime/runtime.h"

namespace crt::console {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kTerminalPath[] = "/dev/tty";
constexpr auto kUpdateInterval = std::chrono::milliseconds(20);
constexpr char kBell = '\a';
// How long start-up waits for the terminal's answers: a terminal that answers nothing costs no
// more than this.
constexpr int kQueryWaitMs = 150;
constexpr int kNanosecondsPerMillisecond = 1'000'000;
constexpr long kNanosecondsPerSecond = 1'000'000'000;

// What the restore writes, made ready by every update because a signal handler cannot build it:
// colours reset, the cursor shown and on the line below the screen's cursor, where the shell's
// prompt then follows as it would on the PC. Two buffers, so that a handler that interrupts the
// making of one reads the other, whole.
class RestoreText {
 public:
  void Prepare(std::optional<int> row) {
    const int next = 1 - current_.load();
    Text& text = texts_[static_cast<std::size_t>(next)];
    text.length = 0;
    Append(text, "\x1b[0m\x1b[?25h");  // SGR 0, DECTCEM
    if (row) {
      Append(text, "\x1b[");  // CUP to the cursor's row, then a new line as the shell expects
      AppendNumber(text, *row + 1);
      Append(text, "H\r\n");
    }
    current_.store(next);
  }
  std::string_view bytes() const {
    const Text& text = texts_[static_cast<std::size_t>(current_.load())];
    return {text.bytes.data(), text.length};
  }

 private:
  struct Text {
    std::array<char, 32> bytes{};
    std::size_t length = 0;
  };
  static void Append(Text& text, std::string_view part) {
    for (const char c : part) text.bytes[text.length++] = c;
  }
  static void AppendNumber(Text& text, int value) {
    if (value >= 10) AppendNumber(text, value / 10);
    text.bytes[text.length++] = static_cast<char>('0' + value % 10);
  }

  std::array<Text, 2> texts_;
  std::atomic<int> current_{0};
};

// What the signal handlers share with the program: plain descriptors and lock-free atomics.
int terminal = -1;
termios found_modes{};
termios raw_modes{};
std::atomic<bool> in_raw_mode{false};  // the terminal is in raw mode now
std::atomic<bool> owned{false};        // raw mode is wanted: not handed to a child, not ended
std::atomic<bool> resized{false};
std::atomic<bool> resumed{false};
std::array<int, 2> wake_pipe = {-1, -1};  // read end, write end
RestoreText restore_text;
// Bytes made once at start-up that a handler writes: filled before their length is set, so that
// a handler reads them whole or not at all.
class FixedText {
 public:
  void Set(std::string_view text) {
    length_.store(0);
    const std::size_t length = std::min(text.size(), bytes_.size());
    std::copy_n(text.begin(), length, bytes_.begin());
    length_.store(length);
  }
  std::string_view bytes() const { return {bytes_.data(), length_.load()}; }

 private:
  std::array<char, 48> bytes_{};
  std::atomic<std::size_t> length_{0};
};
static_assert(std::atomic<std::size_t>::is_always_lock_free);

// The keyboard protocol turned on, and the terminal given back as found; written only when the
// protocol changes hands, so that nothing is popped twice.
FixedText keyboard_on;
FixedText terminal_back;
std::atomic<bool> keyboard_taken{false};

void TakeKeyboard() {
  if (!keyboard_taken.exchange(true)) WriteAll(terminal, keyboard_on.bytes());
}

void GiveKeyboardBack() {
  if (keyboard_taken.exchange(false)) WriteAll(terminal, terminal_back.bytes());
}
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

Setup setup{kDefaultSize, ColorDepth::k16};
TerminalDescription description;
std::string typed_ahead;  // keys typed while the terminal was being asked
ScreenGrid* attached = nullptr;
std::optional<Renderer> renderer;
std::string pending;
// Output during long work reaches the terminal at least this often, counted from the last
// update or the end of the last wait, whichever came later: what a key's answer writes right
// after the key (its echo) then waits for the rest of the answer and goes out with it.
Clock::time_point flush_clock_start;

void StartFlushClock() { flush_clock_start = Clock::now(); }

void Wake() {
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = write(wake_pipe[1], &byte, 1);
}

// Async-signal-safe: the prepared bytes, then the modes as they were found.
void LeaveRawMode(bool with_restore_text) {
  if (!in_raw_mode.exchange(false)) return;
  if (with_restore_text) WriteAll(terminal, restore_text.bytes());
  GiveKeyboardBack();
  tcsetattr(terminal, TCSANOW, &found_modes);
}

void EnterRawMode() {
  if (in_raw_mode.exchange(true)) return;
  tcsetattr(terminal, TCSANOW, &raw_modes);
  TakeKeyboard();
}

// Whether Ctrl-C, Ctrl-Z and Ctrl-\ signal this program, or arrive as bytes like other keys.
void SetInterruptKeys(bool signal) {
  if (signal) {
    raw_modes.c_lflag |= ISIG;
  } else {
    raw_modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  }
  if (in_raw_mode.load()) tcsetattr(terminal, TCSANOW, &raw_modes);
}

void Install(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

void OnContinue(int) {
  const int saved_errno = errno;
  if (owned.load()) EnterRawMode();
  resumed.store(true);
  Wake();
  errno = saved_errno;
}

// Ctrl-Z: the terminal restored, then the stop itself, by the default action. The handler goes on
// here when the shell continues the program, or at once where the kernel does not stop an
// orphaned process group; either way raw mode and the screen come back.
void OnSuspend(int) {
  const int saved_errno = errno;
  LeaveRawMode(true);
  Install(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
  Install(SIGTSTP, OnSuspend);
  errno = saved_errno;
  OnContinue(SIGCONT);
}

void OnResize(int) {
  const int saved_errno = errno;
  resized.store(true);
  Wake();
  errno = saved_errno;
}

// A terminal that does not tell its size is taken to be as large as the screen.
Size CurrentTerminalSize() {
  const Size size = TerminalSize(terminal);
  return size.columns > 0 && size.rows > 0 ? size : setup.screen;
}

bool EventsPending() { return resized.load() || resumed.load(); }

void ServiceEvents() {
  std::array<char, 64> drained{};
  while (read(wake_pipe[0], drained.data(), drained.size()) > 0) {
  }
  if (resized.exchange(false)) renderer->Resize(CurrentTerminalSize());
  if (resumed.exchange(false)) renderer->Repaint();
}

void Flush() {
  if (!pending.empty()) {
    pending.insert(0, UpdateBegin(description));
    pending += UpdateEnd(description);
    WriteAll(terminal, pending);
    pending.clear();
  }
  StartFlushClock();
  std::optional<int> row;
  if (attached != nullptr) row = std::min(attached->cursor_row, renderer->terminal().rows - 1);
  restore_text.Prepare(row);
}

[[noreturn]] void Fail(const std::string& message) {
  const std::string line = "kalvinor: " + message + "\n";
  WriteAll(STDERR_FILENO, line);
  rt::Halt(1);
}

HostFacts GatherFacts(const TerminfoFacts& terminfo) {
  HostFacts facts;
  facts.screen_setting = std::getenv("KALVINOR_SCREEN");
  facts.color_setting = std::getenv("KALVINOR_COLOR");
  facts.colorterm = std::getenv("COLORTERM");
  facts.no_color = std::getenv("NO_COLOR");
  facts.terminfo_colors = terminfo.colors;
  facts.terminfo_direct_color = terminfo.direct_color;
  facts.terminal = TerminalSize(terminal);
  return facts;
}

timespec Deadline(int milliseconds) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  const long nanoseconds =
      deadline.tv_nsec + static_cast<long>(milliseconds % 1000) * kNanosecondsPerMillisecond;
  deadline.tv_sec += milliseconds / 1000 + nanoseconds / kNanosecondsPerSecond;
  deadline.tv_nsec = nanoseconds % kNanosecondsPerSecond;
  return deadline;
}

// Milliseconds until the deadline, rounded up so that a wait never ends early.
int MillisecondsUntil(const timespec& deadline) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long left =
      (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * kNanosecondsPerSecond +
      (deadline.tv_nsec - now.tv_nsec);
  if (left <= 0) return 0;
  return static_cast<int>((left + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond);
}

// Waits until input is readable or the timeout passes, repainting after a resize or a resume.
bool PollInput(int timeout_ms) {
  const timespec deadline = Deadline(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    std::array<pollfd, 2> watched = {{{terminal, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}}};
    const int ready =
        poll(watched.data(), watched.size(), timeout_ms < 0 ? -1 : MillisecondsUntil(deadline));
    if (ready < 0 && errno != EINTR) return false;
    if (watched[1].revents != 0 || EventsPending()) Update();
    if (ready > 0 && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) return true;
    if (timeout_ms >= 0 && MillisecondsUntil(deadline) == 0) return false;
  }
}

}  // namespace

void RestoreForExit() {
  owned.store(false);
  LeaveRawMode(true);
}

void Open() {
  if (terminal >= 0) return;
  terminal = open(kTerminalPath, O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (terminal < 0) Fail(std::string("no terminal to run on: /dev/tty: ") + std::strerror(errno));
  if (tcgetattr(terminal, &found_modes) != 0) {
    Fail(std::string("no terminal to run on: /dev/tty: ") + std::strerror(errno));
  }
  const TerminfoFacts terminfo = ReadTerminfo(terminal);
  HostFacts facts = GatherFacts(terminfo);
  // The settings are checked before the terminal is touched.
  if (const SetupOrError checked = ResolveSetup(facts); !checked.setup) Fail(checked.error);
  if (pipe2(wake_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    Fail(std::string("cannot watch the terminal: ") + std::strerror(errno));
  }
  restore_text.Prepare(std::nullopt);

  raw_modes = RawModes(found_modes);
  owned.store(true);
  EnterRawMode();  // before the queries, so that no reply is echoed
  const char* term = std::getenv("TERM");
  const StartupAnswers answers =
      AskTerminal(terminal, QueryBatch(ReachOf(term != nullptr ? term : ""), DepthIsOpen(facts)), kQueryWaitMs);
  typed_ahead = answers.typed;
  const TerminalReport& report = answers.report;
  facts.terminal_direct_color = report.sgr_direct_color || report.rgb_capability || KnownToShowDirectColor(report);
  setup = *ResolveSetup(facts).setup;
  description = Describe(report, setup.depth, LocaleIsUtf8(), terminfo.erase_fills);
  keyboard_on.Set(KeyboardOn(description));
  terminal_back.Set(TerminalBack(description));
  keyboard_taken.store(false);
  TakeKeyboard();
  renderer.emplace(RenderOptions{description.depth, description.utf8, description.erase_fills, terminfo.erase_runs,
                                 terminfo.repeat, terminfo.scroll_region, description.left_right_margins},
                   CurrentTerminalSize());
  // After the queries' wait: the first menu is drawn within one flush interval, so it goes out
  // whole with the first wait.
  StartFlushClock();
  // Without job control (a shell that has Ctrl-Z ignored) there is nothing to suspend to.
  struct sigaction inherited {};
  if (sigaction(SIGTSTP, nullptr, &inherited) != 0 || inherited.sa_handler != SIG_IGN) {
    Install(SIGTSTP, OnSuspend);
  }
  Install(SIGCONT, OnContinue);
  Install(SIGWINCH, OnResize);
}

Size StartupSize() { return setup.screen; }
bool HasColor() { return setup.depth != ColorDepth::kNone; }

void Attach(ScreenGrid& grid) {
  attached = &grid;
  if (renderer) renderer->Repaint();
}

void Update() {
  if (!renderer) return;
  ServiceEvents();
  if (attached != nullptr) {
    renderer->Render(*attached, pending);
    renderer->PlaceCursor(*attached, pending);
  }
  Flush();
}

void UpdateIfDue() {
  if (!pending.empty() || EventsPending() || Clock::now() - flush_clock_start >= kUpdateInterval) {
    Update();
  }
}

void Bell() {
  if (!renderer) return;
  // What the statement wrote before the bell goes first, so that the order holds.
  if (attached != nullptr) renderer->Render(*attached, pending);
  pending += kBell;
}

int InputFd() { return terminal; }

std::string TakeTypedAhead() { return std::exchange(typed_ahead, {}); }

int SignalOfKey(std::uint8_t character) {
  if (!owned.load() || (raw_modes.c_lflag & ISIG) == 0) return 0;
  if (character == raw_modes.c_cc[VINTR]) return SIGINT;
  if (character == raw_modes.c_cc[VSUSP]) return SIGTSTP;
  return 0;
}

bool WaitForInput(int timeout_ms) {
  Update();
  const bool readable = PollInput(timeout_ms);
  StartFlushClock();
  return readable;
}

void Sleep(int milliseconds) {
  Update();
  const timespec deadline = Deadline(milliseconds < 0 ? 0 : milliseconds);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    if (EventsPending()) Update();
  }
  StartFlushClock();
}

void LendInterruptKeys() {
  SetInterruptKeys(false);
  GiveKeyboardBack();  // the child gets the keyboard as the terminal sends it
}

void ReclaimInterruptKeys() {
  SetInterruptKeys(true);
  TakeKeyboard();
}

}  // namespace crt::console
