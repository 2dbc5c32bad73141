#pragma once
// The bytes that show each code page 437 code on the terminal: its glyph in UTF-8, or the nearest
// ASCII character where the terminal's locale is not UTF-8.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/host/utf8.h"

namespace crt::console {

class GlyphTable {
 public:
  explicit GlyphTable(bool utf8);

  std::string_view bytes(std::uint8_t code) const {
    const Glyph& glyph = glyphs_[code];
    return {glyph.bytes.data(), glyph.length};
  }
  // Codes whose looks are equal show the same, so one need not be written over the other.
  char32_t look(std::uint8_t code) const { return glyphs_[code].look; }
  bool blank(std::uint8_t code) const { return glyphs_[code].look == U' '; }

 private:
  struct Glyph {
    std::array<char, host::kLongestUtf8> bytes;
    std::uint8_t length;
    char32_t look;
  };
  std::array<Glyph, 256> glyphs_;
};

// The ASCII character nearest to each code's glyph: letters without their accents, box drawing
// as + - | =, shades and blocks as #.
extern const std::array<char, 256> kNearestAscii;

}  // namespace crt::console
