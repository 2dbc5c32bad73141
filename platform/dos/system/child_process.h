#pragma once
// Running a host program to its end on a pseudo-terminal of its own, its output relayed to the
// PC screen and the keyboard's bytes relayed to it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/screen_size.h"

namespace dos::system {

struct ChildTerminal {
  int columns = machine::kDefaultColumns;
  int rows = machine::kDefaultRows;
  // The raw key bytes to pass to the child, -1 for none. While the child runs a terminal here
  // sends its interrupt and suspend keys to the child as bytes, instead of signalling this program.
  int keyboardFd = -1;
  // Keys typed before the child started, passed on to it first.
  std::string typedAhead;
  // Called once when the keyboard's terminal has gone away (hung up, closed): this program is to
  // end then, also where it ignores SIGHUP (nohup), so that neither it nor the child outlives the
  // terminal.
  std::function<void()> terminalGone;
  // Readable when this program is to end: the wait for the child to start its program and the
  // relay stop at once, and the child gets the hang-up of its terminal. -1 for never.
  int giveUpFd = -1;
  // The child's standard output: -1 for its terminal, else this descriptor (a redirection target).
  int standardOutputFd = -1;
  // Receives, in order, every byte that the child writes to its terminal, and returns what the
  // terminal answers (a cursor position report), passed to the child before any later key.
  std::function<std::string(std::string_view)> showOutput;
};

// Runs the program at the host path with the arguments (argv[0] is the path), the host's
// environment with TERM set to the type of the console that shows its output, and the working
// directory; a host path past the host's limit is reached through a descriptor of its directory.
// Returns once the child has ended and its terminal output has been shown: 0, or the old system's
// code when the program could not be started (8 for no memory or process, else the code of exec's
// errno).
int RunChild(const std::string& hostPath, const std::vector<std::string>& arguments, const ChildTerminal& terminal);

}  // namespace dos::system
