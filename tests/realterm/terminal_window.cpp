#include "tests/realterm/terminal_window.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace realterm {
namespace {

// Starting kitty draws its first frame with software OpenGL: slow on a loaded machine.
constexpr harness::Duration kShowLimit(30'000 * harness::kSlowdown);
constexpr harness::Duration kCommandLimit(10'000);
// How long a terminal that holds key events (EmulatorInfo::holdsKeyEvents) is given before a
// key that sends nothing lets them out.
constexpr harness::Duration kNudgeInterval(300);

std::string Unique(std::string_view name) { return "kalvinor-" + std::string(name) + "-" + std::to_string(getpid()); }

}  // namespace

TerminalWindow::TerminalWindow(const VirtualDisplay& display, Emulator emulator, const Arguments& command,
                               const Environment& environment, const std::filesystem::path& log)
    : environment_(display.On(environment)),
      log_(log),
      holdsKeyEvents_(kEmulators[static_cast<int>(emulator)].holdsKeyEvents) {
  const std::string title = Unique(kEmulators[static_cast<int>(emulator)].name);
  terminal_ = std::make_unique<Child>(EmulatorCommand(emulator, title, command), environment_, log);
  // Toolkits make windows that are never shown; the one with the title that is shown is it.
  const bool shown = WaitUntil(
      [&] {
        const CommandResult found =
            Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, environment_, kCommandLimit);
        std::istringstream ids(found.output);
        return static_cast<bool>(ids >> window_);
      },
      kShowLimit);
  if (!shown) throw std::runtime_error("the terminal's window did not show: " + Log());
  Xdotool({"windowfocus", "--sync", window_});
}

void TerminalWindow::Press(const std::string& key) { Xdotool({"key", "--clearmodifiers", key}); }

bool TerminalWindow::AwaitKeys(const std::function<bool()>& arrived, harness::Duration limit) {
  if (!holdsKeyEvents_) return WaitUntil(arrived, limit);
  for (harness::Duration waited(0); waited < limit; waited += kNudgeInterval) {
    if (WaitUntil(arrived, kNudgeInterval)) return true;
    Press("shift");
  }
  return arrived();
}

std::optional<Screenshot> TerminalWindow::Take() {
  const CommandResult shot = Run({"import", "-window", window_, "-depth", "8", "ppm:-"}, environment_, kCommandLimit);
  if (!shot.finished || shot.exitCode != 0) return std::nullopt;
  return Screenshot::FromPpm(shot.output);
}

std::string TerminalWindow::Log() const {
  std::ifstream in(log_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string TerminalWindow::Xdotool(const Arguments& arguments) {
  Arguments command = {"xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const CommandResult result = Run(command, environment_, kCommandLimit);
  if (!result.finished || result.exitCode != 0) {
    throw std::runtime_error("xdotool " + arguments.front() + " failed: " + Log());
  }
  return result.output;
}

}  // namespace realterm
