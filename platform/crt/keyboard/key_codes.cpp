#include "platform/crt/keyboard/key_codes.h"

#include <string_view>

#include "platform/host/cp437.h"

namespace crt::keyboard {

namespace {

constexpr auto C = Character;
constexpr auto X = Extended;
// No code of its own with that modifier: the next modifier in the PC's order decides.
constexpr Key kNone = Character(0);

// What the enhanced keyboard's BIOS gives for each named key, in NamedKey's order.
struct KeyCodes {
  NamedKey key;
  Key plain, shift, ctrl, alt;
};
// clang-format off
constexpr KeyCodes kKeyCodes[] = {
    // key                      plain   shift   ctrl    alt
    {NamedKey::kF1,             X(59),  X(84),  X(94),  X(104)},
    {NamedKey::kF2,             X(60),  X(85),  X(95),  X(105)},
    {NamedKey::kF3,             X(61),  X(86),  X(96),  X(106)},
    {NamedKey::kF4,             X(62),  X(87),  X(97),  X(107)},
    {NamedKey::kF5,             X(63),  X(88),  X(98),  X(108)},
    {NamedKey::kF6,             X(64),  X(89),  X(99),  X(109)},
    {NamedKey::kF7,             X(65),  X(90),  X(100), X(110)},
    {NamedKey::kF8,             X(66),  X(91),  X(101), X(111)},
    {NamedKey::kF9,             X(67),  X(92),  X(102), X(112)},
    {NamedKey::kF10,            X(68),  X(93),  X(103), X(113)},
    {NamedKey::kF11,            X(133), X(135), X(137), X(139)},  // the enhanced keyboard's own
    {NamedKey::kF12,            X(134), X(136), X(138), X(140)},
    {NamedKey::kHome,           X(71),  kNone,  X(119), X(151)},  // Shift with the cursor and
    {NamedKey::kUp,             X(72),  kNone,  X(141), X(152)},  // editing keys: the plain code
    {NamedKey::kPageUp,         X(73),  kNone,  X(132), X(153)},
    {NamedKey::kLeft,           X(75),  kNone,  X(115), X(155)},
    {NamedKey::kRight,          X(77),  kNone,  X(116), X(157)},
    {NamedKey::kEnd,            X(79),  kNone,  X(117), X(159)},
    {NamedKey::kDown,           X(80),  kNone,  X(145), X(160)},
    {NamedKey::kPageDown,       X(81),  kNone,  X(118), X(161)},
    {NamedKey::kInsert,         X(82),  kNone,  X(146), X(162)},
    {NamedKey::kDelete,         X(83),  kNone,  X(147), X(163)},
    {NamedKey::kEscape,         C(27),  kNone,  kNone,  X(1)},
    {NamedKey::kBackspace,      C(8),   kNone,  C(127), X(14)},
    {NamedKey::kTab,            C(9),   X(15),  X(148), X(165)},
    {NamedKey::kEnter,          C(13),  kNone,  C(10),  X(28)},
    {NamedKey::kKeypadEnter,    C(13),  kNone,  C(10),  X(166)},
    {NamedKey::kKeypadSlash,    C('/'), kNone,  X(149), X(164)},
    {NamedKey::kKeypadStar,     C('*'), kNone,  X(150), X(55)},
    {NamedKey::kKeypadMinus,    C('-'), kNone,  X(142), X(74)},
    {NamedKey::kKeypadPlus,     C('+'), kNone,  X(144), X(78)},
    {NamedKey::kKeypadCenter,   X(76),  kNone,  X(143), kNone},   // the 5 without Num Lock
};
// clang-format on

constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < std::size(kKeyCodes); ++i) {
    if (static_cast<std::size_t>(kKeyCodes[i].key) != i) return false;
  }
  return std::size(kKeyCodes) == static_cast<std::size_t>(NamedKey::kCharacter);
}
static_assert(InEnumOrder(), "kKeyCodes must list every NamedKey but kCharacter, in order");

// The keyboard's rows as the Alt codes run along them: the scan code of the first key, then the
// characters of the keys that follow it.
struct KeyRow {
  std::uint8_t firstScanCode;
  std::string_view characters;
};
constexpr KeyRow kAltRows[] = {
    {120, "1234567890-="},  // the top row's Alt codes, 120 to 131
    {16, "qwertyuiop[]"},
    {30, "asdfghjkl;'`"},
    {43, "\\zxcvbnm,./"},
};

// The US layout's shifted characters above their keys' own.
constexpr std::string_view kShifted = "!@#$%^&*()_+{}:\"~|<>?";
constexpr std::string_view kUnshifted = "1234567890-=[];'`\\,./";

// The character codes that named keys' characters stand for, when a protocol reports them as
// characters (CSI 13;5u is Ctrl-Enter).
struct CharacterKey {
  char32_t character;
  NamedKey key;
};
constexpr CharacterKey kCharacterKeys[] = {
    {27, NamedKey::kEscape}, {127, NamedKey::kBackspace}, {8, NamedKey::kBackspace},
    {9, NamedKey::kTab},     {13, NamedKey::kEnter},
};

// Ctrl with a character key: the control characters that the PC gives; nothing for the keys
// where it gives none (Ctrl-1, Ctrl-;).
struct ControlKey {
  char character;
  Key key;
};
// clang-format off
constexpr ControlKey kControlKeys[] = {
    {'@', kCtrlAt}, {'2', kCtrlAt}, {' ', kCtrlAt}, {'[', C(27)}, {'\\', C(28)}, {']', C(29)},
    {'6', C(30)},   {'^', C(30)},   {'-', C(31)},   {'_', C(31)},
};
// clang-format on

bool IsLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Unshifted(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  const std::size_t at = kShifted.find(c);
  return at == std::string_view::npos ? c : kUnshifted[at];
}

char Shifted(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  const std::size_t at = kUnshifted.find(c);
  return at == std::string_view::npos ? c : kShifted[at];
}

std::optional<Key> ControlKeyFor(char32_t c) {
  if (IsLetter(c)) return C(static_cast<std::uint8_t>(c & 0x1F));
  for (const ControlKey& control : kControlKeys) {
    if (static_cast<char32_t>(control.character) == c) return control.key;
  }
  return std::nullopt;
}

std::optional<Key> CharacterKeyFor(char32_t c, Modifiers modifiers) {
  if ((modifiers & (kAlt | kMeta)) != 0) {
    if (c > 0x7F) return std::nullopt;
    return AltKeyFor(static_cast<std::uint8_t>(c));
  }
  if ((modifiers & kCtrl) != 0) return ControlKeyFor(c);
  if (c < 0x20) return std::nullopt;
  if (c < 0x7F) {
    const char typed = static_cast<char>(c);
    return C(static_cast<std::uint8_t>((modifiers & kShift) != 0 ? Shifted(typed) : typed));
  }
  const std::optional<std::uint8_t> code = host::cp437::FromUnicode(c);
  if (!code || *code == 0) return std::nullopt;
  return C(*code);
}

}  // namespace

Key KeyFor(NamedKey key, Modifiers modifiers) {
  const KeyCodes& codes = kKeyCodes[static_cast<std::size_t>(key)];
  const bool alt = (modifiers & (kAlt | kMeta)) != 0;
  if (alt && codes.alt != kNone) return codes.alt;
  if ((modifiers & kCtrl) != 0 && codes.ctrl != kNone) return codes.ctrl;
  if ((modifiers & kShift) != 0 && codes.shift != kNone) return codes.shift;
  return codes.plain;
}

std::optional<Key> KeyFor(KeyPress press) {
  if (press.key != NamedKey::kCharacter) return KeyFor(press.key, press.modifiers);
  for (const CharacterKey& named : kCharacterKeys) {
    if (named.character == press.character) return KeyFor(named.key, press.modifiers);
  }
  return CharacterKeyFor(press.character, press.modifiers);
}

std::optional<Key> AltKeyFor(std::uint8_t character) {
  if (character == ' ') return C(' ');  // Alt-Space types the space
  const char key = Unshifted(static_cast<char>(character));
  for (const KeyRow& row : kAltRows) {
    const std::size_t at = row.characters.find(key);
    if (at != std::string_view::npos) return Extended(static_cast<std::uint8_t>(row.firstScanCode + at));
  }
  return std::nullopt;
}

}  // namespace crt::keyboard
