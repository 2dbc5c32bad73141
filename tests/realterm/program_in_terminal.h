#pragma once
// The program in a real terminal's window, with its standard output redirected through a pipe,
// so that each echo is passed on as it is written (a pipe is a device to the program), into a
// file that the test reads. When the program ends it starts again in the same window, until the
// test has said that the next end is the last: a key that wrongly ends it costs one failure, not
// the rest of the run.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/realterm/terminal_window.h"

namespace realterm {

// What a terminal and the program in it get: this process's environment, cleaned, in a UTF-8
// locale, and a configuration folder of their own under `workDirectory`, so that each terminal
// runs with its default settings, not those of whoever runs the tests.
Environment TerminalEnvironment(const std::filesystem::path& workDirectory);

class ProgramInTerminal {
 public:
  // `environment` is the terminal's and so the program's, DISPLAY aside.
  ProgramInTerminal(const VirtualDisplay& display, Emulator emulator,
                    const std::filesystem::path& program, const Environment& environment,
                    const std::filesystem::path& workDirectory);

  TerminalWindow& Window() { return *window_; }

  // Everything the program has written to its standard output so far, in all its runs.
  std::string Output() const;
  // The exit codes of its runs that have ended so far.
  std::vector<int> Exits() const;
  // The program does not start again after its next end.
  void LastRun();

 private:
  std::filesystem::path directory_;
  std::optional<TerminalWindow> window_;
};

}  // namespace realterm
