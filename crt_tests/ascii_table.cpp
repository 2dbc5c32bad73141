// The character table: the 256 codes in 20 rows of 13 cells, each with its glyph except the
// control codes.
#include <bitset>
#include <cstdint>

#include "crt_tests/crt_tests.h"
#include "frame/core/program.h"
#include "platform/crt/crt.h"
#include "platform/runtime/checks.h"
#include "platform/runtime/write.h"

using rt::Chr;
using rt::Width;
using rt::Write;
using rt::WriteLn;

namespace {

// Codes from 32 up, 127 included, have no bit here and are written as glyphs.
constexpr std::bitset<256> controlChars(0xFFFFFFFFULL);  // codes 0 to 31

constexpr std::uint8_t kHorizontalLine = 196;
constexpr std::uint8_t kVerticalLine = 179;
constexpr std::int16_t kRows = 20;
constexpr std::int16_t kCellsPerRow = 13;

// The 79 columns match a table row: 13 cells of 6 columns (line, three digits, two for the glyph)
// and the closing line.
void HorizontalRule() {
  for (int i = 1; i <= 79; ++i) {
    Write(StdOut, Chr(kHorizontalLine));
  }
  WriteLn(StdOut);
}

}  // namespace

void AsciiTable() {
  crt::MoveCursor(1, 5);
  HorizontalRule();
  for (std::int16_t r = 0; r < kRows; ++r) {
    for (std::int16_t c = 0; c < kCellsPerRow; ++c) {
      const std::int16_t code = rt::Add16(rt::Mul16(r, kCellsPerRow), c);
      // The 260 cells outnumber the codes: row 19 starts at 247, so its last four cells (256 to
      // 259) stay blank. This test comes first because the bitset may only be indexed up to 255.
      if (code > 255) {
        Write(StdOut, Chr(kVerticalLine), "     ");
      } else if (controlChars[static_cast<std::size_t>(code)]) {
        // Written raw, codes such as 7 or 13 would ring or move the cursor, so two spaces take the
        // glyph's place.
        Write(StdOut, Chr(kVerticalLine), Width(code, 3), "  ");
      } else {
        Write(StdOut, Chr(kVerticalLine), Width(code, 3), Width(Chr(static_cast<std::uint8_t>(code)), 2));
      }
    }
    WriteLn(StdOut, Chr(kVerticalLine));
  }
  HorizontalRule();
}
