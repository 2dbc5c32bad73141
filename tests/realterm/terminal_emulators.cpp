#include "tests/realterm/terminal_emulators.h"

namespace realterm {

const std::array<EmulatorInfo, kEmulatorCount> kEmulators = {{
    {Emulator::kXterm, "xterm", "xterm"},
    {Emulator::kUrxvt, "urxvt", "rxvt-unicode"},
    {Emulator::kKitty, "kitty", "kitty"},
    {Emulator::kXfce4Terminal, "xfce4_terminal", "xfce4-terminal"},
    {Emulator::kSt, "st", "stterm"},
    {Emulator::kPterm, "pterm", "pterm"},
    {Emulator::kZutty, "zutty", "zutty", true, true},
    {Emulator::kMlterm, "mlterm", "mlterm", false},
}};

Arguments EmulatorCommand(Emulator emulator, const std::string& title, const Arguments& command) {
  Arguments out;
  switch (emulator) {
    case Emulator::kXterm:
      out = {"xterm", "-geometry", "80x25", "-T", title, "-e"};
      break;
    case Emulator::kUrxvt:
      out = {"urxvt", "-geometry", "80x25", "-title", title, "-e"};
      break;
    case Emulator::kKitty:
      // No configuration file: its defaults. X11 rather than Wayland, drawn by Mesa's software
      // OpenGL; the command follows the options.
      out = {"kitty",
             "--config",
             "NONE",
             "-o",
             "linux_display_server=x11",
             "-o",
             "initial_window_width=80c",
             "-o",
             "initial_window_height=25c",
             "-o",
             "remember_window_size=no",
             "--title",
             title};
      break;
    case Emulator::kXfce4Terminal:
      // A window of its own process, not one of a running instance's; nothing but the terminal
      // in it.
      out = {"xfce4-terminal",
             "--disable-server",
             "--hide-menubar",
             "--hide-toolbar",
             "--hide-scrollbar",
             "--geometry",
             "80x25",
             "--title",
             title,
             "-x"};
      break;
    case Emulator::kSt:
      out = {"st", "-g", "80x25", "-t", title, "-e"};
      break;
    case Emulator::kPterm:
      // No scroll bar, so that the text grid fills the window, as in the others.
      out = {"pterm", "-geometry", "80x25", "-sb-", "-title", title, "-e"};
      break;
    case Emulator::kZutty:
      // Its default font is X's 9x18, which no package here brings: the monospace font that the
      // others use.
      out = {"zutty", "-geometry", "80x25", "-font", "DejaVuSansMono", "-title", title, "-e"};
      break;
    case Emulator::kMlterm:
      out = {"mlterm", "-g", "80x25", "-T", title, "-e"};
      break;
  }
  out.insert(out.end(), command.begin(), command.end());
  return out;
}

}  // namespace realterm
