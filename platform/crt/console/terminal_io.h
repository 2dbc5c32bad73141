#pragma once
// The terminal's file descriptor at its lowest: its modes, its size, its start-up queries, and what its
// terminfo entry and the locale say about it. Every function that a signal handler calls here is
// async-signal-safe.
#include <termios.h>

#include <string>
#include <string_view>

#include "platform/crt/console/terminal_query.h"
#include "platform/crt/console/terminal_size.h"
#include "platform/host/terminfo.h"

namespace crt::console {

// Raw mode made from the modes found: bytes as they come (no line editing, no echo, no flow
// control, no CR to LF, no Ctrl-V), output as it is written (no LF to CR LF), and the signal
// keys kept, so that Ctrl-C interrupts and Ctrl-Z suspends as in any program; Ctrl-\ alone is
// a key.
termios RawModes(const termios& found);

// The terminal's size, or 0 by 0 when it does not tell.
Size TerminalSize(int fd);

struct TerminfoFacts {
  int colors = -1;            // terminfo "colors", -1 when there is no entry
  bool eraseFills = false;    // terminfo "bce": erasing fills with the current background
  bool eraseRuns = false;     // "ech": erasing a run of cells
  bool scrollRegion = false;  // "csr": scrolling between a top and a bottom margin
  bool directColor = false;   // terminfo "RGB" (ncurses' direct-colour entries) or "Tc" (tmux's)
  std::string keypadOn;       // "smkx" and "rmkx": keypad transmit mode
  std::string keypadOff;
};
TerminfoFacts ReadTerminfo(const host::TerminfoEntry& entry);

// Writes the batch of queries and reads the replies until the batch closes (terminal_query.h) or
// the time is up. Keys typed meanwhile come back in order, for the keyboard.
struct StartupAnswers {
  TerminalReport report;
  std::string typed;
};
// terminalRows: the terminal's height, 0 where it does not tell.
StartupAnswers AskTerminal(int fd, std::string_view batch, unsigned terminalRows, int waitMs);

// Whether the user's locale (LC_CTYPE from the environment) is UTF-8. The program's own locale is
// left as it was.
bool LocaleIsUtf8();

}  // namespace crt::console
