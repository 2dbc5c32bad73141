#include "platform/crt/keyboard/key_codes.h"

#include <array>
#include <string_view>

namespace crt::keyboard {

namespace {

// Scan codes of the named keys, in NamedKey's order; 0 where the PC has no code.
struct ScanCodes {
  NamedKey key;
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr ScanCodes kScanCodes[] = {
    // key                 plain shift ctrl  alt
    {NamedKey::kF1,          59,   84,   94, 104},
    {NamedKey::kF2,          60,   85,   95, 105},
    {NamedKey::kF3,          61,   86,   96, 106},
    {NamedKey::kF4,          62,   87,   97, 107},
    {NamedKey::kF5,          63,   88,   98, 108},
    {NamedKey::kF6,          64,   89,   99, 109},
    {NamedKey::kF7,          65,   90,  100, 110},
    {NamedKey::kF8,          66,   91,  101, 111},
    {NamedKey::kF9,          67,   92,  102, 112},
    {NamedKey::kF10,         68,   93,  103, 113},
    {NamedKey::kF11,        133,  135,  137, 139},  // the enhanced keyboard's own codes
    {NamedKey::kF12,        134,  136,  138, 140},
    {NamedKey::kHome,        71,    0,  119,   0},
    {NamedKey::kUp,          72,    0,    0,   0},
    {NamedKey::kPageUp,      73,    0,  132,   0},
    {NamedKey::kLeft,        75,    0,  115,   0},
    {NamedKey::kRight,       77,    0,  116,   0},
    {NamedKey::kEnd,         79,    0,  117,   0},
    {NamedKey::kDown,        80,    0,    0,   0},
    {NamedKey::kPageDown,    81,    0,  118,   0},
    {NamedKey::kInsert,      82,    0,    0,   0},
    {NamedKey::kDelete,      83,    0,    0,   0},
    {NamedKey::kBackTab,     15,    0,    0,   0},  // Shift-Tab
};

constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < std::size(kScanCodes); ++i) {
    if (static_cast<std::size_t>(kScanCodes[i].key) != i) return false;
  }
  return std::size(kScanCodes) == static_cast<std::size_t>(NamedKey::kBackTab) + 1;
}
static_assert(InEnumOrder(), "kScanCodes must list every NamedKey in order");

// The keyboard's rows as the Alt codes run along them: the scan code of the first key, then the
// characters of the keys that follow it.
struct KeyRow {
  std::uint8_t first_scan_code;
  std::string_view characters;
};
constexpr KeyRow kAltRows[] = {
    {120, "1234567890-="},  // the top row's Alt codes, 120 to 131
    {16, "qwertyuiop"},
    {30, "asdfghjkl"},
    {44, "zxcvbnm"},
};

}  // namespace

Key ExtendedKeyFor(KeyPress press) {
  const ScanCodes& codes = kScanCodes[static_cast<std::size_t>(press.key)];
  const bool alt = (press.modifiers & (kAlt | kMeta)) != 0;
  if (alt && codes.alt != 0) return Extended(codes.alt);
  if ((press.modifiers & kCtrl) != 0 && codes.ctrl != 0) return Extended(codes.ctrl);
  if ((press.modifiers & kShift) != 0 && codes.shift != 0) return Extended(codes.shift);
  return Extended(codes.plain);
}

std::optional<Key> AltKeyFor(std::uint8_t character) {
  if (character >= 'A' && character <= 'Z') character = static_cast<std::uint8_t>(character - 'A' + 'a');
  for (const KeyRow& row : kAltRows) {
    const std::size_t at = row.characters.find(static_cast<char>(character));
    if (at != std::string_view::npos) return Extended(static_cast<std::uint8_t>(row.first_scan_code + at));
  }
  return std::nullopt;
}

}  // namespace crt::keyboard
