#include "tests/realterm/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace realterm {
namespace {

using Clock = std::chrono::steady_clock;

// Large enough for an 80×25 window of any of the terminals at its default font.
const Arguments kServer = {"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset"};
constexpr harness::Duration kStartLimit(15'000);

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

VirtualDisplay::VirtualDisplay(const std::filesystem::path& log) {
  // The server writes its display number to descriptor 3 once it takes connections.
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  try {
    server_ = std::make_unique<Child>(kServer, CleanEnvironment(), log, ready[1]);
  } catch (...) {
    close(ready[0]);
    close(ready[1]);
    throw;
  }
  close(ready[1]);
  std::string number;
  const auto deadline = Clock::now() + kStartLimit;
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd wait{ready[0], POLLIN, 0};
    if (poll(&wait, 1, 50) <= 0) continue;
    char chunk[16];
    const ssize_t got = read(ready[0], chunk, sizeof chunk);
    if (got <= 0) break;
    number.append(chunk, static_cast<std::size_t>(got));
  }
  close(ready[0]);
  if (number.find('\n') == std::string::npos) {
    throw std::runtime_error("the X server did not start: " + Contents(log));
  }
  name_ = std::string(":").append(number, 0, number.find('\n'));
  // Before any client connects, so that every client reads this keyboard from the start.
  const CommandResult keyboard =
      Run({"xkbcomp", "-w", "0", DISPLAY_KEYMAP_PATH, name_}, CleanEnvironment(), kStartLimit);
  if (!keyboard.finished || keyboard.exitCode != 0) {
    throw std::runtime_error("xkbcomp did not give the X server its keyboard (its messages are above)");
  }
}

}  // namespace realterm
