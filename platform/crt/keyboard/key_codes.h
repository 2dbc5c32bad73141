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
constexpr Key Extended(std::uint8_t scanCode) { return {true, scanCode}; }

// The keys that terminals report by name, as escape sequences or, with modifiers held, as
// keyboard-protocol sequences. kCharacter is a key that types a character: the press holds it.
// clang-format off
enum class NamedKey : std::uint8_t {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kHome, kUp, kPageUp, kLeft, kRight, kEnd, kDown, kPageDown, kInsert, kDelete,
  kEscape, kBackspace, kTab, kEnter,
  kKeypadEnter, kKeypadSlash, kKeypadStar, kKeypadMinus, kKeypadPlus, kKeypadCenter,
  kCharacter,
};
// clang-format on

// Modifier bits as xterm counts them: its modifier parameter is 1 + these bits.
using Modifiers = std::uint8_t;
inline constexpr Modifiers kShift = 1;
inline constexpr Modifiers kAlt = 2;
inline constexpr Modifiers kCtrl = 4;
inline constexpr Modifiers kMeta = 8;  // taken as Alt
inline constexpr Modifiers kAllModifiers = kShift | kAlt | kCtrl | kMeta;

// A key together with the modifiers held with it.
struct KeyPress {
  NamedKey key;
  Modifiers modifiers;
  char32_t character = 0;  // of a kCharacter press: the character that the key types unshifted
                           // or, as some protocols report it, shifted
};

// What the PC gives for the press, nothing where it gives nothing (Ctrl-1, Alt with a character
// whose key has no Alt code). Of several modifiers the first that the key has a code for counts,
// in the PC keyboard's order Alt, Ctrl, Shift; a named key without a code for any of them gives
// its plain code (Shift-Up reads as Up).
std::optional<Key> KeyFor(KeyPress press);
// The same for a named key, which always has a code.
Key KeyFor(NamedKey key, Modifiers modifiers);

// Alt held with a printable character: the code of its key's Alt form (Alt-Q 16, Alt-1 120,
// Alt-= 131, Alt-/ 53; a shifted character counts as its key on the US layout, Alt-! as Alt-1);
// nothing for characters whose key has no Alt code.
std::optional<Key> AltKeyFor(std::uint8_t character);

// Ctrl-@ (the NUL byte): the PC gives it as an extended key, since a 0 character cannot be read.
inline constexpr Key kCtrlAt = Extended(3);

}  // namespace crt::keyboard
