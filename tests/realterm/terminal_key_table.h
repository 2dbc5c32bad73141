#pragma once
// Which terminal sends which key, under the keyboard modes that the program asks each terminal
// for (the kitty keyboard protocol's "disambiguate" in kitty; "meta sends escape" and
// modifyOtherKeys 2 in xterm; rxvt-unicode and xfce4-terminal send the same with or without
// them; keypad transmit mode in all, st's editing keys among them), found by logging what each terminal itself sends
// (scripts/log-terminal-keys.sh); and the code that the PC's enhanced keyboard BIOS gives for the key. The README's
// table "Which terminal sends which key" says the same.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tests/realterm/terminal_emulators.h"

namespace realterm {

// What the PC gives for a key: a character, or 0 and then a scan code.
struct PcKey {
  bool extended = false;
  int code = 0;
};

// The echo that the menus write for the key: ">> " before an extended key, the character itself,
// then "  <", its code in decimal and ">  ".
std::string EchoOf(PcKey key);

enum class Passing {
  kDistinct,          // the terminal sends the key in a form of its own
  kKept,              // the terminal acts on the key itself and sends nothing (or opens a menu)
  kSameAs,            // the terminal sends what another key sends, so the program sees that key
  kDistinctOrSameAs,  // either of those two, the same for every key in one window, as the
                      // terminal chose when the window started
};

struct TerminalSends {
  Passing how = Passing::kDistinct;
  std::string_view other;  // for SameAs and DistinctOrSameAs: the key whose bytes these are
};

struct KeyRow {
  std::string_view key;  // in xdotool's terms
  PcKey pc;
  std::array<TerminalSends, kEmulatorCount> terminals;  // in the order of kEmulators
};

std::span<const KeyRow> KeyTable();

// The PC's key that the program should see when `row`'s key is pressed in the terminal; nothing
// to expect when the terminal keeps the key. Where the terminal sends it in one of two ways,
// chosen for each window, `otherwise` is the key that the second brings.
struct Expectation {
  bool typed = false;
  PcKey pc;
  std::optional<PcKey> otherwise;
};
Expectation Expect(const KeyRow& row, Emulator emulator);

}  // namespace realterm
