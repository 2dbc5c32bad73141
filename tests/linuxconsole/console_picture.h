#pragma once
// A picture of the Linux console checked against what the program meant to show there: the same
// program's screen in a pseudo-terminal, cell by cell. Each cell must show exactly the VGA colours
// of its foreground and background and nothing else, and its glyph as a pattern of foreground
// pixels that stands for its character alone: one pattern per character and one character per
// pattern, through every picture of one console (learnt as they match, as no font is read).
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness/pc_colours.h"
#include "harness/screen.h"
#include "tests/realterm/screenshot.h"

namespace linuxconsole {

struct IntendedCell {
  char32_t ch = U' ';
  int foreground = 7;  // PC colours; the terminal's default ones are the console's, 7 on 0
  int background = 0;
  bool blink = false;
};

struct IntendedScreen {
  int columns = 0;
  int rows = 0;
  std::vector<IntendedCell> cells;          // row by row
  std::optional<harness::Position> cursor;  // 1-based, where the cursor shows
  std::string dump;                         // the pseudo-terminal's screen, for messages

  static IntendedScreen Of(const harness::Screen& screen);
  const IntendedCell& At(int column, int row) const;
};

class GlyphBook {
 public:
  // Empty when the character and the pattern agree with those seen so far (and takes them in);
  // else what they contradict.
  std::string Take(char32_t ch, const std::string& pattern);

 private:
  std::map<char32_t, std::string> patterns_;
  std::map<std::string, char32_t> characters_;
};

// What differs (a few cells described, and how many differ); empty when the picture shows the
// screen. The glyphs of a picture that shows it join the book.
// The colours that a console shows for the 16 PC colours.
using Palette = std::array<harness::Rgb, 16>;
// The VGA palette as the adapter's DAC holds it, 6 bits a component (#AAAAAA is 42 of 63), and
// QEMU shows it in text mode: a component v as v times 4, plus 3 where v is odd (#A8A8A8, #575757).
Palette SixBitDac(const Palette& palette);

std::string Differences(const realterm::Screenshot& picture, const IntendedScreen& intended, const Palette& palette,
                        GlyphBook& glyphs);

}  // namespace linuxconsole
