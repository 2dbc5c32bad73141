#pragma once
// A terminal emulator's window on a virtual display, running a command: typed at with real key
// events (XTEST, through xdotool; some terminals ignore synthetic events) and photographed.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tests/realterm/host_process.h"
#include "tests/realterm/screenshot.h"
#include "tests/realterm/terminal_emulators.h"
#include "tests/realterm/virtual_display.h"

namespace realterm {

class TerminalWindow {
 public:
  // Opens the window and waits until it is shown and has the keyboard focus. `environment` is
  // what the terminal and so the command get, DISPLAY aside. Throws std::runtime_error, with the
  // terminal's messages from `log`, when the window does not show.
  TerminalWindow(const VirtualDisplay& display, Emulator emulator, const Arguments& command,
                 const Environment& environment, const std::filesystem::path& log);

  // Presses a key in xdotool's terms ("F1", "ctrl+Up", "alt+bracketleft"), with no other
  // modifier held; throws std::runtime_error when xdotool fails.
  void Press(const std::string& key);
  // Waits, up to the limit, for what the keys pressed bring. A terminal that holds key events
  // (EmulatorInfo::holdsKeyEvents) is given a bare Shift, which sends nothing, each time a while
  // passes without it: the event that this brings lets the held one out. A key that the terminal
  // sent and the program lost stays lost.
  bool AwaitKeys(const std::function<bool()>& arrived, harness::Duration limit);
  // The window as it shows now; std::nullopt when it cannot be taken.
  std::optional<Screenshot> Take();
  // What the terminal wrote about itself, for messages.
  std::string Log() const;

 private:
  std::string Xdotool(const Arguments& arguments);

  Environment environment_;
  std::filesystem::path log_;
  std::unique_ptr<Child> terminal_;
  std::string window_;
  bool holdsKeyEvents_;
};

}  // namespace realterm
