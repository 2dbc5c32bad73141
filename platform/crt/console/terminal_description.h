#pragma once
// The one description of the terminal that start-up makes from its terminfo entry, the settings
// and the terminal's own answers, and that the renderer and the keyboard read: nothing is asked
// twice.
#include <string>
#include <string_view>

#include "platform/crt/console/settings.h"
#include "platform/crt/console/terminal_query.h"

namespace crt::console {

// How the keyboard reports keys that legacy encodings lose (Alt-Backspace, Ctrl-Tab, Ctrl-\).
enum class KeyboardProtocol {
  kLegacy,          // as the terminal sends keys by default
  kKitty,           // kitty's protocol, "disambiguate escape codes"
  kXtermModifiers,  // xterm's "meta sends escape" and modifyOtherKeys level 2
};

struct TerminalDescription {
  ColorDepth depth = ColorDepth::k16;
  bool utf8 = false;
  bool eraseFills = false;          // erasing fills with the current background (terminfo bce)
  bool synchronizedOutput = false;  // mode 2026: an update shows at once, whole
  bool leftRightMargins = false;    // DECLRMM can be set: a window scrolls within its columns
  bool repeatsAscii = false;        // REP proven for ASCII characters
  bool repeatsGlyphs = false;       // and for the other glyphs
  // Keypad transmit mode, terminfo smkx and rmkx: on while the program has the keyboard, as in a
  // curses program, so that the keys send what the entry's key strings say (st sends other
  // strings for Insert and Delete without it).
  std::string keypadOn = {};
  std::string keypadOff = {};
  KeyboardProtocol keyboard = KeyboardProtocol::kLegacy;
  ModeState metaSendsEscapeFound = ModeState::kNotReported;  // to be given back as found
  // The cursor keys with Ctrl arrive as CSI A to D, the plain ones as SS3 (PuTTY in keypad
  // transmit mode).
  bool ctrlCursorKeysAsCsi = false;
};

TerminalDescription Describe(const TerminalReport& report, ColorDepth depth, bool utf8, bool eraseFills);

// What turns keypad transmit mode and the keyboard protocol on, and what gives the terminal back
// as it was found: the protocol and keypad transmit mode off, synchronized output ended.
std::string KeyboardOn(const TerminalDescription& terminal);
std::string TerminalBack(const TerminalDescription& terminal);

// What the keyboard protocol in force sends for the key whose character interrupts (Ctrl-C as a
// rule), so that the console can see it among keys typed far ahead; empty without a protocol,
// where the terminal itself turns the key into a signal.
std::string InterruptKeySequence(const TerminalDescription& terminal, unsigned char interruptCharacter);

// Around the bytes of one update where the terminal has synchronized output.
std::string_view UpdateBegin(const TerminalDescription& terminal);
std::string_view UpdateEnd(const TerminalDescription& terminal);

}  // namespace crt::console
