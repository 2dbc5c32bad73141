#pragma once
// What the signal handlers reach of the console: its hold on the terminal (descriptor, modes,
// wake-up pipe), the keyboard protocol's texts and the restore's text, with the handlers for
// suspend, resume and resize and the restore on every way out. One terminal per process, since
// signals are; the console claims it when it opens and releases it when it closes. Everything here
// that a handler runs is async-signal-safe.
#include <termios.h>
#include <time.h>

#include <array>
#include <optional>
#include <string_view>

namespace crt::console::signals {

// How long the writes on the way out may wait for a terminal that does not read, all together;
// and each change of the keyboard's protocol, which a signal handler may write too.
inline constexpr int kExitWriteMs = 200;

// What the console holds of the terminal that the handlers reach as well: its descriptor, its
// modes as found and those of raw mode (the signal keys as SetInterruptKeys leaves them), and the
// wake-up pipe's ends, which a handler writes after a resize or a resume. The console owns it and
// reads it itself; the handlers reach it from Claim until Release.
struct TerminalHold {
  int terminal = -1;
  termios foundModes{};
  termios rawModes{};
  std::array<int, 2> wakePipe = {-1, -1};  // read end, write end
};

// Takes the terminal on, through the console's hold, which must live until Release.
void Claim(TerminalHold& hold);
// The texts that turn the keyboard protocol on and that give the terminal back as found, for the
// handlers and the hand-overs from now on.
void SetKeyboardTexts(std::string_view on, std::string_view back);
// Installs the handlers of suspend (unless the shell has Ctrl-Z ignored), resume and resize;
// Release puts back the actions found and lets go of the terminal, which it leaves as found.
void InstallHandlers();
void Release();

// Raw mode is wanted from now on (it comes back after a suspend); enters it, and takes the
// keyboard protocol.
void Own();
// Whether Ctrl-C, Ctrl-Z and Ctrl-\ signal this program, or arrive as bytes like other keys.
void SetInterruptKeys(bool signal);
// The keyboard protocol taken and given back, each write waiting until the deadline at most.
void TakeKeyboard(const timespec& deadline);
void GiveKeyboardBack(const timespec& deadline);

// The cursor where the restore leaves it: made ready by every update, because a handler cannot
// build it. Nothing: where the terminal's cursor is.
struct Position {
  int column;
  int row;
};
void PrepareRestore(std::optional<Position> cursor);

// A resize or a resume has come and not yet been taken.
bool EventsPending();
// Empties the wake-up pipe and says which came.
struct Events {
  bool resized;
  bool resumed;
};
Events TakeEvents();

// The signal that the character's key sends where the terminal turns keys into signals
// (SIGINT for Ctrl-C, SIGTSTP for Ctrl-Z), 0 for other keys. A keyboard protocol reports
// these keys as sequences, and they act as the signals all the same.
int SignalOfKey(unsigned char character);

// One deadline for every write on the way out, set by the first of them.
const timespec& ExitDeadline();

// The terminal as it was found: colours reset, cursor shown where the last update left it, the
// keyboard protocol given back, the modes restored. Idempotent; its writes give up at the way
// out's deadline.
void RestoreForExit();

}  // namespace crt::console::signals
