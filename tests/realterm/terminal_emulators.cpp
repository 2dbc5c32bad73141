#include "tests/realterm/terminal_emulators.h"

namespace realterm {

const std::array<EmulatorInfo, kEmulatorCount> kEmulators = {{
    {Emulator::Xterm, "xterm", "xterm"},
    {Emulator::Urxvt, "urxvt", "rxvt-unicode"},
    {Emulator::Kitty, "kitty", "kitty"},
    {Emulator::Xfce4Terminal, "xfce4_terminal", "xfce4-terminal"},
    {Emulator::St, "st", "stterm"},
}};

Arguments EmulatorCommand(Emulator emulator, const std::string& title, const Arguments& command) {
  Arguments out;
  switch (emulator) {
    case Emulator::Xterm:
      out = {"xterm", "-geometry", "80x25", "-T", title, "-e"};
      break;
    case Emulator::Urxvt:
      out = {"urxvt", "-geometry", "80x25", "-title", title, "-e"};
      break;
    case Emulator::Kitty:
      // No configuration file: its defaults. X11 rather than Wayland, drawn by Mesa's software
      // OpenGL; the command follows the options.
      out = {"kitty", "--config", "NONE", "-o", "linux_display_server=x11",
             "-o", "initial_window_width=80c", "-o", "initial_window_height=25c",
             "-o", "remember_window_size=no", "--title", title};
      break;
    case Emulator::Xfce4Terminal:
      // A window of its own process, not one of a running instance's; nothing but the terminal
      // in it.
      out = {"xfce4-terminal", "--disable-server", "--hide-menubar", "--hide-toolbar",
             "--hide-scrollbar", "--geometry", "80x25", "--title", title, "-x"};
      break;
    case Emulator::St:
      out = {"st", "-g", "80x25", "-t", title, "-e"};
      break;
  }
  out.insert(out.end(), command.begin(), command.end());
  return out;
}

}  // namespace realterm
