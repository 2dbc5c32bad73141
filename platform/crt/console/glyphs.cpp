#include "platform/crt/console/glyphs.h"

#include <string_view>

#include "platform/host/cp437.h"
#include "platform/host/utf8.h"

namespace crt::console {
namespace {

constexpr std::string_view kAsciiRows =
    " oO*+**.#o#mf!!*"  // 0x00: the control pictures
    "><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./"  // 0x20: ASCII itself
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~^"  // 0x7F: the house
    "CueaaaaceeeiiiAA"  // 0x80: accented letters and currency
    "EaAooouuyOUcLYPf"
    "aiounNao?--24!<>"
    "###|++++++|+++++"  // 0xB0: shades and box drawing
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8oen"  // 0xE0: Greek letters and mathematics
    "=+><()/~o..vn2# ";
static_assert(kAsciiRows.size() == 256);

std::array<char, 256> MakeNearestAscii() {
  std::array<char, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = kAsciiRows[i];
  return table;
}

}  // namespace

const std::array<char, 256> kNearestAscii = MakeNearestAscii();

GlyphTable::GlyphTable(bool utf8) : glyphs_{} {
  for (std::size_t i = 0; i < glyphs_.size(); ++i) {
    Glyph& glyph = glyphs_[i];
    // Code 0 is a blank in both tables, so no NUL byte ever reaches the terminal.
    const char32_t shown = utf8 ? host::cp437::kToUnicode[i] : static_cast<char32_t>(kNearestAscii[i]);
    glyph.length = static_cast<std::uint8_t>(host::EncodeUtf8(shown, glyph.bytes));
    glyph.look = shown;
  }
}

}  // namespace crt::console
