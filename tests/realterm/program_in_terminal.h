#pragma once
// The program in a real terminal's window, started again in the same window whenever it ends,
// until the test has said that the next end is the last: a key that wrongly ends it costs one
// failure, not the rest of the run.
//
// Its standard output either goes through a pipe into a file that the test reads (a pipe is a
// device to the program, so each echo is passed on as it is written), or stays the terminal:
// then the program runs under terminal_tap, which keeps a copy of what it drew and asks the
// terminal for its modes before and after each run.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/realterm/terminal_window.h"

namespace realterm {

enum class StandardOutput { kRedirected, kTerminal };
inline void PrintTo(StandardOutput output, std::ostream* out) {
  *out << (output == StandardOutput::kRedirected ? "redirected" : "terminal");
}

// What a terminal and the program in it get: this process's environment, cleaned, in a UTF-8
// locale, and a configuration folder of their own under `workDirectory`, so that each terminal
// runs with its default settings, not those of whoever runs the tests.
Environment TerminalEnvironment(const std::filesystem::path& workDirectory);

class ProgramInTerminal {
 public:
  // `environment` is the terminal's and so the program's, DISPLAY aside.
  ProgramInTerminal(const VirtualDisplay& display, Emulator emulator, const std::filesystem::path& program,
                    StandardOutput output, const Environment& environment, const std::filesystem::path& workDirectory);

  TerminalWindow& Window() { return *window_; }

  // Redirected: everything the program has written to its standard output so far, in all its
  // runs. Terminal: everything that the current or last run has drawn.
  std::string Output() const;
  // The exit codes of its runs that have ended so far.
  std::vector<int> Exits() const;
  // Terminal: the terminal's answers to the mode queries, a line before and one after each run.
  std::vector<std::string> Modes() const;
  // Terminal: whether the run after the ones that have ended has started: the terminal has
  // answered its first queries, and Output() is its screen.
  bool NextRunStarted() const { return Modes().size() == 2 * Exits().size() + 1; }
  // Terminal, where the work directory held the file "hold" when the window opened: whether the
  // first run has stopped at `stop` ("start": on a cleared screen before the program starts;
  // "queries": once its start-up queries have gone to the terminal), and going on from there.
  bool StoppedAt(const std::string& stop) const;
  void GoOn(const std::string& stop);
  // The program does not start again after its next end.
  void LastRun();

 private:
  std::filesystem::path directory_;
  StandardOutput output_;
  std::optional<TerminalWindow> window_;
};

}  // namespace realterm
