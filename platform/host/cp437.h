#pragma once
// Code page 437: the PC's 256 glyphs and their Unicode characters, both ways.
#include <array>
#include <cstdint>
#include <optional>

namespace host::cp437 {

// The glyph that the PC screen shows for each code, 0 to 31 and 127 included.
extern const std::array<char32_t, 256> kToUnicode;

// The code whose glyph is the character, if code page 437 has it. The control pictures of
// 1 to 31 and 127 map back to their codes; U+0000 and the blank map to 0 and 32.
std::optional<std::uint8_t> FromUnicode(char32_t character);

}  // namespace host::cp437
