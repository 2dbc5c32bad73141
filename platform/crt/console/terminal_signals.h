#pragma once
// What the signal handlers reach of the console: the terminal's descriptor, its modes as found and
// in raw mode, the keyboard protocol's texts, the restore's text and the wake-up pipe, with the
// handlers for suspend, resume and resize and the restore on every way out. One terminal per
// process, since signals are; the console fills this in when it opens and empties it when it
// closes. Everything here that a handler runs is async-signal-safe.
#include <termios.h>
#include <time.h>

#include <optional>
#include <string_view>

namespace crt::console::signals {

// How long the writes on the way out may wait for a terminal that does not read, all together;
// and each change of the keyboard's protocol, which a signal handler may write too.
inline constexpr int kExitWriteMs = 200;

// Takes the terminal on: its descriptor, its modes as found and those of raw mode, and the
// wake-up pipe's ends, which a handler writes after a resize or a resume.
void Claim(int terminal, const termios& found, const termios& raw, int wakeRead, int wakeWrite);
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

// The raw modes in force while the terminal is owned (the signal keys as SetInterruptKeys left
// them), and the modes found.
const termios& RawModes();
const termios& FoundModes();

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
