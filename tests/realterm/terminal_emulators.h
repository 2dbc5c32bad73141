#pragma once
// The terminal emulators that the program is tried in, each under its default settings, and how
// each is told to run a command in a window of 80 × 25 cells with a given title.
#include <array>
#include <ostream>
#include <string>
#include <string_view>

#include "tests/realterm/host_process.h"

namespace realterm {

enum class Emulator { kXterm, kUrxvt, kKitty, kXfce4Terminal, kSt, kPterm, kZutty, kMlterm };
inline constexpr int kEmulatorCount = 8;

struct EmulatorInfo {
  Emulator id;
  std::string_view name;     // as in test names and messages
  std::string_view package;  // the Debian package that brings it
  bool directColour = true;  // shows 24-bit colour, and the program finds it out; else 256 colours
  // A key event that its drawing thread reads off the X connection waits in the toolkit's queue
  // until the next event comes (zutty): the tests press a key that sends nothing to get it out.
  bool holdsKeyEvents = false;
};
extern const std::array<EmulatorInfo, kEmulatorCount> kEmulators;
// For test messages: the name.
inline void PrintTo(const EmulatorInfo& emulator, std::ostream* out) { *out << emulator.name; }

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

// The command line that opens the emulator's window, titled `title`, running `command`.
Arguments EmulatorCommand(Emulator emulator, const std::string& title, const Arguments& command);

}  // namespace realterm
