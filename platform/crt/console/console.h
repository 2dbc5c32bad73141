#pragma once
// The console: the controlling terminal on which the PC screen is drawn and from which the keys
// come. Everything that touches the terminal's file descriptor or its escape sequences is behind
// this interface.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/crt/screen/screen_grid.h"
#include "platform/host/terminfo.h"

namespace crt::console {

struct Size {
  int columns;
  int rows;
};

// Opens the controlling terminal (/dev/tty), puts it into raw mode and handles suspend, resume and
// resize. Without a controlling terminal, or with a screen or colour setting that it cannot read,
// it writes a one-line message to standard error and ends the process with exit code 1, before
// the terminal is touched. Arm RestoreForExit as the run-time library's restore hook first.
void Open();

// The terminal as it was found: colours reset, cursor shown where the screen's cursor is, modes
// restored. Async-signal-safe and idempotent, for every way out of the program; its writes give
// up 200 ms after the first write on the way out, on a terminal that does not read.
void RestoreForExit();

// After Open. The screen size to emulate: the screen setting when there is one, else the
// terminal's size (80 by 25 when it tells none, at most 256 by 256).
Size StartupSize();
// After Open. True when colours are shown: the colour setting is not "none" and, without a
// setting, NO_COLOR is not set.
bool HasColor();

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
int InputFd();
// After Open. The terminfo entry of the terminal type (TERM), none without one: the one entry
// that both the renderer's controls and the keyboard's key strings come from.
const host::TerminfoEntry& TerminalEntry();
// Under xterm's modifyOtherKeys Ctrl with a letter arrives as a sequence, so the byte BS no longer
// stands for Ctrl-H: where the Backspace key sends DEL (the terminal's erase character), BS is
// what xterm sends for Ctrl-Backspace.
bool BsIsCtrlBackspace();
// The signal that the character's key sends where the terminal turns keys into signals
// (SIGINT for Ctrl-C, SIGTSTP for Ctrl-Z), 0 for other keys. A keyboard protocol reports
// these keys as sequences, and they act as the signals all the same.
int SignalOfKey(std::uint8_t character);
// Every update and every wait takes the keys' bytes from the terminal as they come, into a queue
// of 64 KiB at most (the oldest go beyond that), so that Ctrl-C is never held back behind keys
// typed ahead; the keys typed while start-up asked the terminal come first. The waits end the
// program when it has been asked to end (rt::EndIfRequested).
//
// Waits until a byte is queued or the timeout passes (negative: no timeout), repainting after a
// resize or a resume meanwhile. Brings the terminal up to date first. A terminal that can no
// longer be watched (the wait itself fails) ends the program as a hang-up does, so a failed wait
// is never taken for "nothing yet".
enum class WaitResult { kReady, kTimedOut };
WaitResult WaitForInput(int timeoutMs);
// The oldest queued byte; nothing when the queue is empty.
std::optional<std::uint8_t> TakeInput();
// Every queued byte, oldest first: the keys typed ahead, for a child program that takes over.
std::string TakeAllInput();
// Waits the given time precisely, repainting after a resize or a resume meanwhile; typed keys stay
// queued for the next read.
void Sleep(int milliseconds);

// While a child program runs on a terminal of its own, it reads the keys from InputFd itself, and
// the keys that would signal this program (Ctrl-C, Ctrl-Z, Ctrl-\) arrive as bytes, to be passed
// on to the child; afterwards they signal this program again and the console takes the keys.
void LendInterruptKeys();
void ReclaimInterruptKeys();

}  // namespace crt::console
