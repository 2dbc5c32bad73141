#pragma once
// The terminal's own key strings, from its terminfo entry.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crt/keyboard/key_codes.h"
#include "platform/host/terminfo.h"

namespace crt::keyboard {

// A key string and the key that it stands for.
struct KeyString {
  std::string bytes;
  Key key;
};

// Where the bytes stand against a list of key strings.
struct KeyStringMatch {
  std::optional<Key> exact;  // the key of the string that equals the bytes
  bool longer = false;       // some string begins with the bytes and goes on
};

// The strings of the unmodified keys take precedence over the built-in forms. The modified keys
// only fill gaps: entries number them differently (xterm's kf13 is Shift-F1, rxvt's Shift-F3)
// and rxvt's Ctrl-Shift cursor keys are the application-mode strings of the plain ones.
struct TerminalKeys {
  std::vector<KeyString> plain;
  std::vector<KeyString> modified;
};

KeyStringMatch FindKeyString(const std::vector<KeyString>& strings, std::string_view bytes);

// The key strings of the terminal's entry, those that begin with Esc and fit a sequence; none
// without an entry.
TerminalKeys TerminalKeysOf(const host::TerminfoEntry& entry);

// PuTTY in keypad transmit mode: the cursor keys with Ctrl as CSI A to D (pterm 0.78, logged
// under real key events), which are the plain keys elsewhere.
void AddCtrlCursorKeysAsCsi(TerminalKeys& keys);

}  // namespace crt::keyboard
