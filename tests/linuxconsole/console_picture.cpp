/*
 * Checks a picture of the console, pixel by pixel, against the cells that a pseudo-terminal's
 * screen says should be there. The screen is first copied into a flat list of cells with plain
 * palette numbers; the picture is then cut into equal cells, and each is read as a string of
 * foreground and background pixels. That string goes to a glyph book, which holds what earlier
 * pictures taught about each character. The caller keeps one book for all pictures of a console
 * and passes it in each time; it changes only when a whole picture matches.
 */
#include "tests/linuxconsole/console_picture.h"

#include <cstdint>

#include "harness/pc_colours.h"
#include "harness/utf8.h"

namespace linuxconsole {
namespace {

constexpr int kDefaultForeground = 7;
constexpr int kDefaultBackground = 0;
// A wrong picture can differ in every cell, so only this many are described and the rest are just
// counted.
constexpr int kDescribed = 5;
// Background 1 with blink is shown as colour 9. The sum indexes a palette of 16, so a blinking
// cell's background must lie in 0 to 7.
constexpr int kBright = 8;

// A character in quotes, for the messages.
std::string Quoted(char32_t ch) {
  std::string out = "'";
  harness::AppendUtf8(out, ch);
  out += '\'';
  return out;
}

std::string Place(int column, int row) { return std::to_string(column) + "," + std::to_string(row); }

// The Linux console shows blink as a bright background, in text mode and on the framebuffer: the
// attribute's blink bit as the background's intensity.
int ShownBackground(const IntendedCell& cell) { return cell.background + (cell.blink ? kBright : 0); }

// The cell's pixels as '1' for the foreground colour and '0' for the background, or what else it
// shows.
std::string CellPattern(const realterm::Screenshot& picture, int left, int top, int width, int height,
                        const IntendedCell& cell, const Palette& palette, std::string& wrong) {
  const harness::Rgb foreground = palette[static_cast<std::size_t>(cell.foreground)];
  const harness::Rgb background = palette[static_cast<std::size_t>(ShownBackground(cell))];
  std::string pattern;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      const harness::Rgb shown = picture.At(x, y);
      // The background is tested first, so a cell whose two colours are equal reads as all '0'.
      if (shown == background) {
        pattern += '0';
      } else if (shown == foreground) {
        pattern += '1';
      } else {
        // A third colour ends the reading at once and leaves the pattern cut short, so the caller
        // must look at `wrong` before using the pattern.
        wrong = "shows " + realterm::HexColour(shown) + " where it should be " + realterm::HexColour(foreground) +
                " on " + realterm::HexColour(background);
        return pattern;
      }
    }
  }
  return pattern;
}

}  // namespace

IntendedScreen IntendedScreen::Of(const harness::Screen& screen) {
  IntendedScreen out;
  out.columns = screen.Columns();
  out.rows = screen.Rows();
  for (int row = 1; row <= out.rows; ++row) {
    for (int column = 1; column <= out.columns; ++column) {
      const harness::Cell cell = screen.Cell(column, row);
      // A negative number means that the cell has no PC colour of its own, and the console's
      // default takes its place. Cells are added row by row, the order that At counts on.
      out.cells.push_back({cell.ch, cell.fg.pc < 0 ? kDefaultForeground : cell.fg.pc,
                           cell.bg.pc < 0 ? kDefaultBackground : cell.bg.pc, cell.blink});
    }
  }
  if (screen.CursorVisible()) out.cursor = screen.Cursor();
  out.dump = screen.Dump();
  return out;
}

const IntendedCell& IntendedScreen::At(int column, int row) const {
  // With 80 columns, column 3 of row 2 is at (2 - 1) * 80 + 3 - 1 = 82. The position is not
  // checked, so it must lie on the screen.
  return cells[static_cast<std::size_t>((row - 1) * columns + column - 1)];
}

std::string GlyphBook::Take(char32_t ch, const std::string& pattern) {
  const auto known = patterns_.find(ch);
  if (known != patterns_.end() && known->second != pattern) return Quoted(ch) + " shows another glyph than before";
  // Several characters may look empty, as a space does, so a pattern without foreground pixels
  // belongs to no character. Both checks come before the writes below, so a contradiction leaves
  // the book as it was.
  const bool blank = pattern.find('1') == std::string::npos;
  const auto owner = characters_.find(pattern);
  if (!blank && owner != characters_.end() && owner->second != ch) {
    return Quoted(ch) + " shows the glyph of " + Quoted(owner->second);
  }
  patterns_[ch] = pattern;
  if (!blank) characters_[pattern] = ch;
  return "";
}

Palette SixBitDac(const Palette& palette) {
  const auto shown = [](std::uint8_t component) {
    const int dac = component >> 2;
    // 255 becomes 63, then 252 + 3 = 255, so full intensity is kept; 170 becomes 42, which is
    // even, and so 168.
    return static_cast<std::uint8_t>(dac << 2 | (dac & 1) * 3);
  };
  Palette out = palette;
  for (harness::Rgb& colour : out) colour = {shown(colour.red), shown(colour.green), shown(colour.blue)};
  return out;
}

std::string Differences(const realterm::Screenshot& picture, const IntendedScreen& intended, const Palette& palette,
                        GlyphBook& glyphs) {
  // Both counts divide here, so the intended screen must not be empty. A picture of 720 x 400 for
  // 80 x 25 gives cells of 9 x 16.
  if (picture.Width() % intended.columns != 0 || picture.Height() % intended.rows != 0) {
    return "a picture of " + std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) +
           " pixels is no grid of " + std::to_string(intended.columns) + " x " + std::to_string(intended.rows);
  }
  const int width = picture.Width() / intended.columns;
  const int height = picture.Height() / intended.rows;
  GlyphBook book = glyphs;  // what a picture that differs shows is not learnt
  std::string described;
  int differing = 0;
  for (int row = 1; row <= intended.rows; ++row) {
    for (int column = 1; column <= intended.columns; ++column) {
      if (intended.cursor == harness::Position{column, row}) continue;  // the cursor blinks over it
      const IntendedCell& cell = intended.At(column, row);
      std::string wrong;
      const std::string pattern =
          CellPattern(picture, (column - 1) * width, (row - 1) * height, width, height, cell, palette, wrong);
      // A character in its background's own colour cannot be seen; its blank pattern would
      // contradict the glyph learnt elsewhere, so the book is not asked.
      if (wrong.empty() && cell.foreground != ShownBackground(cell)) wrong = book.Take(cell.ch, pattern);
      if (wrong.empty()) continue;
      if (++differing <= kDescribed) described += "cell " + Place(column, row) + ": " + wrong + "\n";
    }
  }
  if (differing == 0) {
    glyphs = book;
    return "";
  }
  return described + std::to_string(differing) + " cells differ from the screen meant:\n" + intended.dump;
}

}  // namespace linuxconsole
