#pragma once
// The PC's codes for keys: characters, and the scan codes that extended keys give after a 0.
#include <cstdint>
#include <optional>

namespace crt::keyboard {

// A key as the PC's keyboard service delivers it: a character (never 0), or an extended key,
// which reads as 0 and then its scan code.
struct Key {
  bool extended;
  std::uint8_t code;
  friend bool operator==(const Key&, const Key&) = default;
};

constexpr Key Character(std::uint8_t code) { return {false, code}; }
constexpr Key Extended(std::uint8_t scan_code) { return {true, scan_code}; }

// The keys that terminals send as escape sequences.
enum class NamedKey : std::uint8_t {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kHome, kUp, kPageUp, kLeft, kRight, kEnd, kDown, kPageDown, kInsert, kDelete,
  kBackTab,
};

// Modifier bits as xterm counts them: its modifier parameter is 1 + these bits.
using Modifiers = std::uint8_t;
inline constexpr Modifiers kShift = 1;
inline constexpr Modifiers kAlt = 2;
inline constexpr Modifiers kCtrl = 4;
inline constexpr Modifiers kMeta = 8;  // taken as Alt

// A named key together with the modifiers held with it.
struct KeyPress {
  NamedKey key;
  Modifiers modifiers;
};

// The extended key that the PC gives for the press. Of several modifiers the first that the key
// has a code for counts, in the PC keyboard's order Alt, Ctrl, Shift; a key without a code for
// any of them gives its plain code (Shift-Up and Alt-Left read as Up and Left).
Key ExtendedKeyFor(KeyPress press);

// Alt held with a printable character: the scan code of a letter's or a top-row key (Alt-Q 16,
// Alt-1 120, Alt-= 131); nothing for characters whose key has no Alt code.
std::optional<Key> AltKeyFor(std::uint8_t character);

// Ctrl-@ (the NUL byte): the PC gives it as an extended key, since a 0 character cannot be read.
inline constexpr Key kCtrlAt = Extended(3);

}  // namespace crt::keyboard
