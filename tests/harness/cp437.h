#pragma once
// Code page 437 as the screen shows it: every code a glyph, the control codes as pictures.
#include <cstdint>

namespace harness {

// The character that shows code page 437 code `code`: 0 and 32 are blanks, 1-31 and 127 the
// pictures (☺ ☻ ♥ … ⌂), 128-255 the characters of glibc's "CP437" table.
char32_t UnicodeFromCp437(std::uint8_t code);

// The code page 437 code that shows `ch`, or -1 when none does. A blank is 32.
int Cp437FromUnicode(char32_t ch);

}  // namespace harness
