#include "platform/crt/console/terminal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <string_view>

#include "platform/host/deadline.h"
#include "platform/host/write_all.h"

namespace crt::console::signals {
namespace {

// Stopped, the shell writes its notice on a line of its own.
constexpr std::string_view kSuspendLineEnd = "\r\n";

// What the restore writes, made ready by every update because a signal handler cannot build it:
// colours reset, the cursor shown where the screen's cursor is (or as near as the terminal
// allows), so that the shell's prompt follows the last text as it would on the PC. Two buffers,
// so that a handler that interrupts the making of one reads the other, whole.
class RestoreText {
 public:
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
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Everything that the handlers share with the program: plain descriptors and lock-free atomics.
// What the handlers reach while no console has claimed the terminal: nothing to write to.
TerminalHold unheld;

struct SignalReach {
  std::atomic<TerminalHold*> hold{&unheld};  // the console's, or an empty one while none is claimed
  std::atomic<bool> inRawMode{false};        // the terminal is in raw mode now
  std::atomic<bool> owned{false};            // raw mode is wanted: not handed to a child, not ended
  std::atomic<bool> resized{false};
  std::atomic<bool> resumed{false};
  RestoreText restoreText;
  // The keyboard protocol turned on, and the terminal given back as found; written only when the
  // protocol changes hands, so that nothing is popped twice.
  FixedText keyboardOn;
  FixedText terminalBack;
  std::atomic<bool> keyboardTaken{false};
  timespec exitDeadline{};
  std::atomic<bool> exitDeadlineSet{false};
  // The actions found for the signals that the console handles, put back on release.
  struct sigaction suspendFound {};
  struct sigaction continueFound {};
  struct sigaction resizeFound {};
};
SignalReach reach;
static_assert(std::atomic<TerminalHold*>::is_always_lock_free);

TerminalHold& Held() { return *reach.hold.load(); }

void Wake() {
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = write(Held().wakePipe[1], &byte, 1);
}

// The prepared bytes (and what follows them), then the modes as they were found. A terminal that
// does not read delays this by the writes' deadline at most.
void LeaveRawMode(std::string_view after, const timespec& deadline) {
  if (!reach.inRawMode.exchange(false)) return;
  if (host::WriteAllWaiting(Held().terminal, reach.restoreText.bytes(), -1, &deadline)) {
    host::WriteAllWaiting(Held().terminal, after, -1, &deadline);
  }
  GiveKeyboardBack(deadline);
  tcsetattr(Held().terminal, TCSANOW, &Held().foundModes);
}

void EnterRawMode() {
  if (reach.inRawMode.exchange(true)) return;
  tcsetattr(Held().terminal, TCSANOW, &Held().rawModes);
  TakeKeyboard(host::DeadlineAfter(kExitWriteMs));
}

void Install(int number, void (*handler)(int), struct sigaction* found = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, found);
}

void OnContinue(int) {
  const int savedErrno = errno;
  if (reach.owned.load()) EnterRawMode();
  reach.resumed.store(true);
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
  reach.resized.store(true);
  Wake();
  errno = savedErrno;
}

}  // namespace

void Claim(TerminalHold& hold) {
  reach.hold.store(&hold);
  reach.keyboardTaken.store(false);
  reach.exitDeadlineSet.store(false);
  reach.restoreText.Prepare(std::nullopt);
}

void SetKeyboardTexts(std::string_view on, std::string_view back) {
  reach.keyboardOn.Set(on);
  reach.terminalBack.Set(back);
}

void InstallHandlers() {
  // Without job control (a shell that has Ctrl-Z ignored) there is nothing to suspend to.
  sigaction(SIGTSTP, nullptr, &reach.suspendFound);
  if (reach.suspendFound.sa_handler != SIG_IGN) Install(SIGTSTP, OnSuspend);
  Install(SIGCONT, OnContinue, &reach.continueFound);
  Install(SIGWINCH, OnResize, &reach.resizeFound);
}

void Release() {
  sigaction(SIGTSTP, &reach.suspendFound, nullptr);
  sigaction(SIGCONT, &reach.continueFound, nullptr);
  sigaction(SIGWINCH, &reach.resizeFound, nullptr);
  reach.owned.store(false);
  LeaveRawMode({}, host::DeadlineAfter(kExitWriteMs));
  reach.resized.store(false);
  reach.resumed.store(false);
  reach.hold.store(&unheld);
}

void Own() {
  reach.owned.store(true);
  EnterRawMode();
}

void SetInterruptKeys(bool signal) {
  if (signal) {
    Held().rawModes.c_lflag |= ISIG;
  } else {
    Held().rawModes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  }
  if (reach.inRawMode.load()) tcsetattr(Held().terminal, TCSANOW, &Held().rawModes);
}

void TakeKeyboard(const timespec& deadline) {
  if (!reach.keyboardTaken.exchange(true)) {
    host::WriteAllWaiting(Held().terminal, reach.keyboardOn.bytes(), -1, &deadline);
  }
}

void GiveKeyboardBack(const timespec& deadline) {
  if (reach.keyboardTaken.exchange(false)) {
    host::WriteAllWaiting(Held().terminal, reach.terminalBack.bytes(), -1, &deadline);
  }
}

void PrepareRestore(std::optional<Position> cursor) { reach.restoreText.Prepare(cursor); }

bool EventsPending() { return reach.resized.load() || reach.resumed.load(); }

Events TakeEvents() {
  std::array<char, 64> drained{};
  while (read(Held().wakePipe[0], drained.data(), drained.size()) > 0) {
  }
  return {reach.resized.exchange(false), reach.resumed.exchange(false)};
}

int SignalOfKey(unsigned char character) {
  if (!reach.owned.load() || (Held().rawModes.c_lflag & ISIG) == 0) return 0;
  if (character == Held().rawModes.c_cc[VINTR]) return SIGINT;
  if (character == Held().rawModes.c_cc[VSUSP]) return SIGTSTP;
  return 0;
}

const timespec& ExitDeadline() {
  if (!reach.exitDeadlineSet.exchange(true)) reach.exitDeadline = host::DeadlineAfter(kExitWriteMs);
  return reach.exitDeadline;
}

void RestoreForExit() {
  reach.owned.store(false);
  LeaveRawMode({}, ExitDeadline());
}

}  // namespace crt::console::signals
