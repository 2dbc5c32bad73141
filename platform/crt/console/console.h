#pragma once
// The console: the controlling terminal on which the PC screen is drawn and from which the keys
// come. Everything that touches the terminal's file descriptor or its escape sequences is behind
// this interface.
#include <time.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/crt/console/input_queue.h"
#include "platform/crt/console/renderer.h"
#include "platform/crt/console/settings.h"
#include "platform/crt/console/terminal_description.h"
#include "platform/crt/console/terminal_signals.h"
#include "platform/crt/screen/screen_grid.h"
#include "platform/host/terminfo.h"
#include "platform/host/unique_fd.h"

namespace crt::console {

// What the console asks of the program that runs it, as a terminal library's callbacks carry
// their user pointer.
struct ConsoleCallbacks {
  // Readable once the program is asked to end: every wait watches it, and an ordinary update's
  // write gives up on it. -1: none.
  int endRequestFd = -1;
  // Run whenever a wait wakes: the program ends here when it has been asked to end.
  void (*endIfRequested)(void* user) = nullptr;
  // The terminal has hung up (end of input, or a read error): the program is asked to end.
  void (*hungUp)(void* user) = nullptr;
  void* user = nullptr;
};

// Why a wait ended.
enum class WaitEnd {
  kReady,        // a byte is queued
  kTimedOut,     // the time passed (the end of every sleep)
  kInterrupted,  // the program's request to end woke it, and the program went on
  kHungUp,       // the terminal hung up: no key can come any more
  kFailed,       // the wait itself failed: the terminal can no longer be watched
};
struct WaitOutcome {
  WaitEnd end;
  int error = 0;  // errno of kFailed
};

// The terminal session: its descriptor, its modes, its description, the renderer, the queue of
// typed keys and the keyboard protocol. One at a time per process, since the signal handlers reach
// its terminal (terminal_signals.h).
class Console {
 public:
  Console() = default;
  // Closes the console.
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Takes the terminal (`name` for the messages) over: raw mode, the start-up queries, suspend,
  // resume and resize. `terminal` is an open file description of the console's own, not
  // blocking. With a screen or colour setting that it cannot read, or without a terminal, it
  // gives back the one-line message that says so, before the terminal is touched. Arm
  // signals::RestoreForExit as the run-time library's restore hook first.
  std::optional<std::string> Open(host::UniqueFd terminal, std::string_view name, const ConsoleCallbacks& callbacks);
  // The terminal given back as found and let go of, the handlers put back: for a session that
  // ends without ending the process. Idempotent.
  void Close();

  // After Open. The screen size to emulate: the screen setting when there is one, else the
  // terminal's size (80 by 25 when it tells none, at most 256 by 256).
  Size StartupSize() const { return setup_.screen; }
  // After Open. True when colours are shown: the colour setting is not "none" and, without a
  // setting, NO_COLOR is not set.
  bool HasColor() const { return setup_.depth != ColorDepth::kNone; }

  // The grid that updates draw. Set once by the facility's set-up; the first update clears the
  // terminal and draws the whole grid from its top-left corner.
  void Attach(ScreenGrid& grid);
  // Brings the terminal up to date with the grid: only what changed, in one write. The write waits
  // for a slow terminal, but gives up when the program is asked to end.
  void Update();
  // The last update, on the way out: its write shares the restore's deadline.
  void FinalUpdate();
  // As Update, but only when 20 ms or more have passed since the last update or the end of the last
  // wait, whichever came later, or a bell waits: during long output.
  void UpdateIfDue();

  // Sounds the terminal's bell (the BEL byte, sent with the next update, after what the grid held
  // before the call).
  void Bell();

  // The terminal's descriptor: raw key bytes, for a child program that reads them itself.
  int InputFd() const { return terminal_.get(); }
  // After Open. The terminfo entry of the terminal type (TERM), none without one: the one entry
  // that both the renderer's controls and the keyboard's key strings come from.
  const host::TerminfoEntry& TerminalEntry() const { return terminfoEntry_; }
  // Under xterm's modifyOtherKeys Ctrl with a letter arrives as a sequence, so the byte BS no longer
  // stands for Ctrl-H: where the Backspace key sends DEL (the terminal's erase character), BS is
  // what xterm sends for Ctrl-Backspace.
  bool BsIsCtrlBackspace() const;
  // PuTTY, in keypad transmit mode, sends the cursor keys with Ctrl as the plain keys' CSI forms.
  bool CtrlCursorKeysAsCsi() const { return description_.ctrlCursorKeysAsCsi; }

  // Every update and every wait takes the keys' bytes from the terminal as they come, into a queue
  // of 64 KiB of keys (input_queue.h: the bodies of replies take no room), so that Ctrl-C is not
  // held back behind keys typed ahead; beyond that, the rest waits in the terminal and no byte is
  // lost. The keys typed while start-up asked the terminal come first. Every wait runs the
  // callbacks' endIfRequested as it wakes, and repaints after a resize or a resume meanwhile.
  //
  // Waits until a byte is queued or the timeout passes (negative: no timeout). Brings the
  // terminal up to date first. A failed wait is never taken for "nothing yet".
  WaitOutcome WaitForInput(int timeoutMs);
  // The oldest queued byte; nothing when the queue is empty.
  std::optional<std::uint8_t> TakeInput() { return input_.Pop(); }
  // Every queued byte, oldest first: the keys typed ahead, for a child program that takes over.
  std::string TakeAllInput();
  // Waits the given time precisely; typed keys stay queued for the next read. kTimedOut once the
  // time has passed.
  WaitOutcome Sleep(int milliseconds);

  // While a child program runs on a terminal of its own, it reads the keys from InputFd itself, and
  // the keys that would signal this program (Ctrl-C, Ctrl-Z, Ctrl-\) arrive as bytes, to be passed
  // on to the child; afterwards they signal this program again and the console takes the keys.
  void LendInterruptKeys();
  void ReclaimInterruptKeys();

 private:
  using Clock = std::chrono::steady_clock;

  void StartFlushClock() { flushClockStart_ = Clock::now(); }
  Size CurrentTerminalSize() const;
  void ServiceEvents();
  void WatchForInterrupt(std::string_view bytes);
  void DrainInput();
  void Flush();
  // Waits the milliseconds (negative: without end), or until a byte is queued where `forInput`.
  WaitOutcome Wait(int milliseconds, bool forInput);
  WaitOutcome WaitUntil(const timespec& deadline, bool timed, bool forInput);
  void EndIfRequested() const;

  ConsoleCallbacks callbacks_;
  host::UniqueFd terminal_;
  signals::TerminalHold hold_;  // what the signal handlers reach of the terminal too
  host::UniqueFd wakeRead_;
  host::UniqueFd wakeWrite_;
  Setup setup_{kDefaultSize, ColorDepth::k16};
  host::TerminfoEntry terminfoEntry_;  // TERM's, loaded once for the renderer and the keyboard
  TerminalDescription description_;
  ScreenGrid* attached_ = nullptr;
  std::optional<Renderer> renderer_;
  std::string pending_;
  // Output during long work reaches the terminal at least this often, counted from the last
  // update or the end of the last wait, whichever came later: what a key's answer writes right
  // after the key (its echo) then waits for the rest of the answer and goes out with it.
  Clock::time_point flushClockStart_;
  InputQueue input_;
  bool inputLent_ = false;  // a child program reads the keys from the terminal itself
  bool hungUp_ = false;
  bool ending_ = false;  // the final update: writes with the way out's deadline
  // Under a keyboard protocol: what the interrupt key sends, and the last bytes taken, in which it
  // may have begun.
  std::string interruptSequence_;
  std::string interruptWindow_;
  std::string startupKeyboard_;  // what turns the keyboard on, until the first update takes it
};

}  // namespace crt::console
