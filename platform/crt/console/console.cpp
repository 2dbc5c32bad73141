// The console's lifecycle: the controlling terminal opened and put into raw mode, updates written
// in one piece, keys taken from the terminal as they come, waits that repaint after a resize or a
// resume and end the program when it is asked to end, the hand-over to a child program, and the
// restore on every way out.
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
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/crt/console/input_queue.h"
#include "platform/crt/console/renderer.h"
#include "platform/crt/console/known_terminals.h"
#include "platform/crt/console/settings.h"
#include "platform/crt/console/terminal_description.h"
#include "platform/crt/console/terminal_io.h"
#include "platform/crt/console/terminal_query.h"
#include "platform/host/deadline.h"
#include "platform/host/write_all.h"
#include "platform/runtime/runtime.h"

namespace crt::console {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kTerminalPath[] = "/dev/tty";
constexpr auto kUpdateInterval = std::chrono::milliseconds(20);
constexpr char kBell = '\a';
// What a Backspace key sends where the terminal's erase character is DEL.
constexpr cc_t kDeleteByte = 0x7f;
// How long the writes on the way out may wait for a terminal that does not read, all together;
// and each change of the keyboard's protocol, which a signal handler may write too.
constexpr int kExitWriteMs = 200;
// Stopped, the shell writes its notice on a line of its own.
constexpr std::string_view kSuspendLineEnd = "\r\n";
// How long start-up waits for the terminal's answers: a terminal that answers nothing costs no
// more than this.
constexpr int kQueryWaitMs = 150;

// What the restore writes, made ready by every update because a signal handler cannot build it:
// colours reset, the cursor shown where the screen's cursor is (or as near as the terminal
// allows), so that the shell's prompt follows the last text as it would on the PC. Two buffers,
// so that a handler that interrupts the making of one reads the other, whole.
class RestoreText {
 public:
  struct Position {
    int column;
    int row;
  };

  void Prepare(std::optional<Position> cursor) {
    const int next = 1 - current_.load();
    Text& text = texts_[static_cast<std::size_t>(next)];
    text.length = 0;
    Append(text, "\x1b[0m\x1b[?25h");  // SGR 0, DECTCEM
    if (cursor) {
      Append(text, "\x1b[");  // CUP
      AppendNumber(text, cursor->row + 1);
      Append(text, ";");
      AppendNumber(text, cursor->column + 1);
      Append(text, "H");
    }
    current_.store(next);
  }
  std::string_view bytes() const {
    const Text& text = texts_[static_cast<std::size_t>(current_.load())];
    return {text.bytes.data(), text.length};
  }

 private:
  // Room for the resets and a cursor position, and for what further modes need given back.
  struct Text {
    std::array<char, 96> bytes{};
    std::size_t length = 0;
  };
  static void Append(Text& text, std::string_view part) {
    for (const char c : part) {
      if (text.length < text.bytes.size()) text.bytes[text.length++] = c;
    }
  }
  static void AppendNumber(Text& text, int value) {
    if (value >= 10) AppendNumber(text, value / 10);
    Append(text, std::string_view(&"0123456789"[value % 10], 1));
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
std::atomic<bool> ending{false};  // the final update and the restore: writes with a deadline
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
std::string startup_keyboard;  // what turns the keyboard on, until the first update takes it

void TakeKeyboard(const timespec& deadline) {
  if (!keyboard_taken.exchange(true)) host::WriteAllWaiting(terminal, keyboard_on.bytes(), -1, &deadline);
}

void GiveKeyboardBack(const timespec& deadline) {
  if (keyboard_taken.exchange(false)) host::WriteAllWaiting(terminal, terminal_back.bytes(), -1, &deadline);
}
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

Setup setup{kDefaultSize, ColorDepth::k16};
host::TerminfoEntry terminfo_entry;  // TERM's, loaded once for the renderer and the keyboard
TerminalDescription description;
ScreenGrid* attached = nullptr;
std::optional<Renderer> renderer;
std::string pending;
// Output during long work reaches the terminal at least this often, counted from the last
// update or the end of the last wait, whichever came later: what a key's answer writes right
// after the key (its echo) then waits for the rest of the answer and goes out with it.
Clock::time_point flush_clock_start;
InputQueue input;
bool input_lent = false;  // a child program reads the keys from the terminal itself
bool hung_up = false;
// Under a keyboard protocol: what the interrupt key sends, and the last bytes taken, in which it
// may have begun.
std::string interrupt_sequence;
std::string interrupt_window;

void StartFlushClock() { flush_clock_start = Clock::now(); }

void Wake() {
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = write(wake_pipe[1], &byte, 1);
}

// One deadline for every write on the way out, set by the first of them. Async-signal-safe.
const timespec& ExitDeadline() {
  static timespec deadline{};
  static std::atomic<bool> set{false};
  if (!set.exchange(true)) deadline = host::DeadlineAfter(kExitWriteMs);
  return deadline;
}

// Async-signal-safe: the prepared bytes (and what follows them), then the modes as they were
// found. A terminal that does not read delays this by the writes' deadline at most.
void LeaveRawMode(std::string_view after, const timespec& deadline) {
  if (!in_raw_mode.exchange(false)) return;
  if (host::WriteAllWaiting(terminal, restore_text.bytes(), -1, &deadline)) {
    host::WriteAllWaiting(terminal, after, -1, &deadline);
  }
  GiveKeyboardBack(deadline);
  tcsetattr(terminal, TCSANOW, &found_modes);
}

void EnterRawMode() {
  if (in_raw_mode.exchange(true)) return;
  tcsetattr(terminal, TCSANOW, &raw_modes);
  TakeKeyboard(host::DeadlineAfter(kExitWriteMs));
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
  const int savedErrno = errno;
  if (owned.load()) EnterRawMode();
  resumed.store(true);
  Wake();
  errno = savedErrno;
}

// Ctrl-Z: the terminal restored, then the stop itself, by the default action. The handler goes on
// here when the shell continues the program, or at once where the kernel does not stop an
// orphaned process group; either way raw mode and the screen come back.
void OnSuspend(int) {
  const int savedErrno = errno;
  LeaveRawMode(kSuspendLineEnd, host::DeadlineAfter(kExitWriteMs));
  Install(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
  Install(SIGTSTP, OnSuspend);
  errno = savedErrno;
  OnContinue(SIGCONT);
}

void OnResize(int) {
  const int savedErrno = errno;
  resized.store(true);
  Wake();
  errno = savedErrno;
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

// Under a keyboard protocol Ctrl-C is a sequence among the keys, which the keyboard decodes only
// when it gets to it. The console looks for it as the bytes come, so that keys typed far ahead
// never hold it back, and interrupts as the terminal's own Ctrl-C would.
void WatchForInterrupt(std::string_view bytes) {
  if (interrupt_sequence.empty()) return;
  interrupt_window.append(bytes);
  if (interrupt_window.find(interrupt_sequence) != std::string::npos) {
    interrupt_window.clear();
    std::raise(SIGINT);
    return;
  }
  const std::size_t keep = interrupt_sequence.size() - 1;
  if (interrupt_window.size() > keep) interrupt_window.erase(0, interrupt_window.size() - keep);
}

// Takes what the terminal holds of typed keys now, without waiting. End of input or a read error
// means that the terminal has hung up: the program is asked to end as on a hang-up.
void DrainInput() {
  if (terminal < 0 || input_lent || hung_up || ending.load()) return;
  std::array<char, 4096> chunk{};
  for (;;) {
    const ssize_t got = read(terminal, chunk.data(), chunk.size());
    if (got > 0) {
      const std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
      input.Push(bytes);
      WatchForInterrupt(bytes);
    } else if (got < 0 && errno == EAGAIN) {
      return;
    } else if (got == 0 || errno != EINTR) {
      hung_up = true;
      rt::RequestEnd(SIGHUP);
      return;
    }
  }
}

// Everything a wait watches: the terminal's keys (unless a child program reads them), the wake-up
// after a resize or a resume, and the request to end.
std::array<pollfd, 3> Watched() {
  return {{{input_lent ? -1 : terminal, POLLIN, 0},
           {wake_pipe[0], POLLIN, 0},
           {rt::EndRequestFd(), POLLIN, 0}}};
}

// An ordinary update waits for a slow terminal as long as it takes, unless the program is asked
// to end; the final one waits until the way out's deadline at most. The restore's text is made
// first: a signal during the write then puts the cursor where this update leaves it.
void Flush() {
  std::optional<RestoreText::Position> cursor;
  if (attached != nullptr) {
    const Size shown = renderer->terminal();
    cursor = RestoreText::Position{std::min(attached->cursorColumn, shown.columns - 1),
                                   std::min(attached->cursorRow, shown.rows - 1)};
  }
  restore_text.Prepare(cursor);
  if (!pending.empty()) {
    pending.insert(0, UpdateBegin(description));
    pending.insert(0, std::exchange(startup_keyboard, {}));
    pending += UpdateEnd(description);
    if (ending.load()) {
      host::WriteAllWaiting(terminal, pending, -1, &ExitDeadline());
    } else {
      host::WriteAllWaiting(terminal, pending, rt::EndRequestFd(), nullptr);
    }
    pending.clear();
  }
  StartFlushClock();
}

[[noreturn]] void Fail(const std::string& message) {
  const std::string line = "kalvinor: " + message + "\n";
  host::WriteAllWaiting(STDERR_FILENO, line, -1, nullptr);
  rt::Halt(1);
}

HostFacts GatherFacts(const TerminfoFacts& terminfo) {
  HostFacts facts;
  facts.screenSetting = std::getenv("KALVINOR_SCREEN");
  facts.colorSetting = std::getenv("KALVINOR_COLOR");
  facts.colorterm = std::getenv("COLORTERM");
  facts.noColor = std::getenv("NO_COLOR");
  facts.terminfoColors = terminfo.colors;
  facts.terminfoDirectColor = terminfo.directColor;
  facts.terminal = TerminalSize(terminal);
  return facts;
}

// The time left until the deadline, nothing once it has passed.
std::optional<timespec> TimeLeft(const timespec& deadline) {
  constexpr long kNanosecondsPerSecond = 1'000'000'000;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
  if (left.tv_nsec < 0) {
    left.tv_nsec += kNanosecondsPerSecond;
    --left.tv_sec;
  }
  if (left.tv_sec < 0 || (left.tv_sec == 0 && left.tv_nsec == 0)) return std::nullopt;
  return left;
}

// Waits until a byte is queued or the timeout passes, repainting after a resize or a resume;
// ends the program when it is asked to end.
enum class PollResult { kReady, kTimedOut, kFailed };
PollResult PollInput(int timeoutMs) {
  const timespec deadline = host::DeadlineAfter(std::max(timeoutMs, 0));
  for (;;) {
    DrainInput();
    rt::EndIfRequested();
    if (!input.Empty()) return PollResult::kReady;
    const int left = timeoutMs < 0 ? -1 : host::MillisecondsUntil(deadline);
    if (left == 0) return PollResult::kTimedOut;
    std::array<pollfd, 3> watched = Watched();
    if (poll(watched.data(), watched.size(), left) < 0 && errno != EINTR) return PollResult::kFailed;
    if (watched[1].revents != 0 || EventsPending()) Update();
  }
}

// Waits until the deadline, the same way, keys queued meanwhile.
void SleepUntil(const timespec& deadline) {
  for (;;) {
    DrainInput();
    rt::EndIfRequested();
    const std::optional<timespec> left = TimeLeft(deadline);
    if (!left) return;
    std::array<pollfd, 3> watched = Watched();
    ppoll(watched.data(), watched.size(), &*left, nullptr);
    if (watched[1].revents != 0 || EventsPending()) Update();
  }
}

}  // namespace

void RestoreForExit() {
  owned.store(false);
  LeaveRawMode({}, ExitDeadline());
}

void Open() {
  if (terminal >= 0) return;
  // Its own open file description: not blocking here leaves the shell's descriptors as they are.
  terminal = open(kTerminalPath, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (terminal < 0) Fail(std::string("no terminal to run on: /dev/tty: ") + std::strerror(errno));
  if (tcgetattr(terminal, &found_modes) != 0) {
    Fail(std::string("no terminal to run on: /dev/tty: ") + std::strerror(errno));
  }
  terminfo_entry = host::TerminfoEntry::Load(std::getenv("TERM"));
  const TerminfoFacts terminfo = ReadTerminfo(terminfo_entry);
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
  const StartupAnswers answers = AskTerminal(
      terminal, QueryBatch(ReachOf(term != nullptr ? term : ""), DepthIsOpen(facts), LocaleIsUtf8()), kQueryWaitMs);
  input.Push(answers.typed);
  const TerminalReport& report = answers.report;
  facts.terminalDirectColor =
      report.sgrDirectColor || report.rgbCapability || KnownToShowDirectColor(report, term != nullptr ? term : "");
  setup = *ResolveSetup(facts).setup;
  const bool eraseFills = terminfo.eraseFills && !KnownToEraseInDefaultColours(report, std::getenv("DVTM") != nullptr);
  description = Describe(report, setup.depth, LocaleIsUtf8(), eraseFills);
  description.keypadOn = terminfo.keypadOn;
  description.keypadOff = terminfo.keypadOff;
  if ((raw_modes.c_lflag & ISIG) != 0) interrupt_sequence = InterruptKeySequence(description, raw_modes.c_cc[VINTR]);
  keyboard_on.Set(KeyboardOn(description));
  terminal_back.Set(TerminalBack(description));
  // Raw mode took the keyboard, with nothing to turn on yet: what turns it on now goes out with
  // the first update, in its write.
  startup_keyboard = keyboard_on.bytes();
  renderer.emplace(RenderOptions{description.depth, description.utf8, description.eraseFills, terminfo.eraseRuns,
                                 description.repeatsAscii, description.repeatsGlyphs, terminfo.scrollRegion,
                                 description.leftRightMargins},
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
  DrainInput();
  ServiceEvents();
  if (attached != nullptr) {
    renderer->Render(*attached, pending);
    renderer->PlaceCursor(*attached, pending);
  }
  Flush();
}

void FinalUpdate() {
  ending.store(true);
  Update();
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

const host::TerminfoEntry& TerminalEntry() { return terminfo_entry; }

bool BsIsCtrlBackspace() {
  return description.keyboard == KeyboardProtocol::kXtermModifiers && found_modes.c_cc[VERASE] == kDeleteByte;
}

int SignalOfKey(std::uint8_t character) {
  if (!owned.load() || (raw_modes.c_lflag & ISIG) == 0) return 0;
  if (character == raw_modes.c_cc[VINTR]) return SIGINT;
  if (character == raw_modes.c_cc[VSUSP]) return SIGTSTP;
  return 0;
}

WaitResult WaitForInput(int timeoutMs) {
  Update();
  const PollResult result = PollInput(timeoutMs);
  StartFlushClock();
  if (result == PollResult::kFailed) {
    // No key can come any more: as when the terminal hangs up.
    hung_up = true;
    rt::RequestEnd(SIGHUP);
    rt::EndIfRequested();
  }
  return result == PollResult::kReady ? WaitResult::kReady : WaitResult::kTimedOut;
}

std::optional<std::uint8_t> TakeInput() { return input.Pop(); }

std::string TakeAllInput() {
  std::string bytes;
  while (const std::optional<std::uint8_t> byte = input.Pop()) bytes += static_cast<char>(*byte);
  return bytes;
}

void Sleep(int milliseconds) {
  Update();
  SleepUntil(host::DeadlineAfter(std::max(milliseconds, 0)));
  StartFlushClock();
}

void LendInterruptKeys() {
  input_lent = true;
  SetInterruptKeys(false);
  GiveKeyboardBack(host::DeadlineAfter(kExitWriteMs));  // the child gets the keyboard as the terminal sends it
}

void ReclaimInterruptKeys() {
  SetInterruptKeys(true);
  TakeKeyboard(host::DeadlineAfter(kExitWriteMs));
  input_lent = false;
}

}  // namespace crt::console
