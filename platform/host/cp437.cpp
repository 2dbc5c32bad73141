#include "platform/host/cp437.h"

#include <algorithm>

namespace host::cp437 {

// clang-format off
const std::array<char32_t, 256> kToUnicode = {
    // 0x00: the glyphs that the PC shows for the control codes
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20: ASCII
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80: accented letters and currency
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0: shades and box drawing
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0: Greek letters and mathematics
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

namespace {

// Characters that other tables and fonts use for the same glyphs.
struct Alias {
  char32_t character;
  std::uint8_t code;
};
constexpr Alias kAliases[] = {
    {U'\u03B2', 0xE1},  // Greek small beta for sharp s
    {U'\u2126', 0xEA},  // ohm sign for capital omega
    {U'\u03BC', 0xE6},  // Greek small mu for the micro sign
    {U'\u2205', 0xED},  // empty set for small phi
    {U'\u03D5', 0xED},  // phi symbol for small phi
    {U'\u2208', 0xEE},  // element of for small epsilon
};

}  // namespace

std::optional<std::uint8_t> FromUnicode(char32_t character) {
  if (character < 0x80 && character != 0x7F) return static_cast<std::uint8_t>(character);
  const auto* found = std::find(kToUnicode.begin() + 1, kToUnicode.end(), character);
  if (found != kToUnicode.end()) return static_cast<std::uint8_t>(found - kToUnicode.begin());
  for (const Alias& alias : kAliases) {
    if (alias.character == character) return alias.code;
  }
  return std::nullopt;
}

}  // namespace host::cp437
