// The renderer's bytes fed into a terminal emulator of the same size: the terminal must show the
// grid, cell for cell, in every colour depth, after every kind of change.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/crt/console/glyphs.h"
#include "platform/crt/console/renderer.h"
#include "platform/crt/cp437/cp437.h"
#include "tests/harness/pc_colours.h"
#include "tests/harness/screen.h"

namespace crt::console {
namespace {

// A renderer and the terminal that it draws on.
class Terminal {
 public:
  Terminal(RenderOptions options, Size size)
      : renderer_(options, size), screen_(size.columns, size.rows) {}

  // One update; returns its bytes.
  std::string Update(ScreenGrid& grid) {
    std::string bytes;
    renderer_.Render(grid, bytes);
    renderer_.PlaceCursor(grid, bytes);
    screen_.Feed(bytes);
    return bytes;
  }
  void Resize(Size size) {
    renderer_.Resize(size);
    screen_.Resize(size.columns, size.rows);
  }
  const harness::Screen& screen() const { return screen_; }

 private:
  Renderer renderer_;
  harness::Screen screen_;
};

char32_t Shown(std::uint8_t code) {
  return cp437::kToUnicode[code];
}

// What a cell shows of its attribute, written out so that a failure says what differs.
std::string Looks(const harness::Cell& cell, ColorDepth depth) {
  std::string looks;
  if (depth != ColorDepth::kNone) {
    looks = "fg " + std::to_string(cell.fg.pc) + " bg " + std::to_string(cell.bg.pc) + " ";
  } else if (!cell.fg.isDefault || !cell.bg.isDefault) {
    looks = "coloured ";
  }
  if (cell.bold) looks += "bold ";
  if (cell.underline) looks += "underline ";
  if (cell.reverse) looks += "reverse ";
  if (cell.blink) looks += "blink";
  return looks;
}

std::string ExpectedLooks(Cell cell, ColorDepth depth) {
  harness::Cell expected;
  expected.ch = Shown(cell.ch);
  const int attr = cell.attr;
  expected.fg.pc = attr & 15;
  expected.bg.pc = attr >> 4 & 7;
  expected.blink = (attr & 0x80) != 0;
  if (depth == ColorDepth::kNone) {
    expected.bold = (attr & 8) != 0;
    expected.underline = (attr & 0x77) == 1;
    expected.reverse = (attr & 0x70) == 0x70;
  }
  return Looks(expected, depth);
}

// Every cell of the terminal that the grid covers shows the grid's glyph and attribute, and the
// cursor stands on the grid's.
void ExpectShows(const harness::Screen& screen, const ScreenGrid& grid, ColorDepth depth,
                 const std::string& what) {
  const int columns = std::min(grid.columns(), screen.Columns());
  const int rows = std::min(grid.rows(), screen.Rows());
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Cell want = grid.at(column, row);
      const harness::Cell got = screen.Cell(column + 1, row + 1);
      ASSERT_EQ(got.ch, Shown(want.ch)) << what << " at " << column << "," << row << "\n"
                                        << screen.Dump();
      ASSERT_EQ(Looks(got, depth), ExpectedLooks(want, depth))
          << what << " at " << column << "," << row << "\n"
          << screen.Dump();
    }
  }
  if (grid.cursor_column < columns && grid.cursor_row < rows) {
    EXPECT_EQ(screen.Cursor(), (harness::Position{grid.cursor_column + 1, grid.cursor_row + 1}))
        << what;
    EXPECT_TRUE(screen.CursorVisible()) << what;
  } else {
    EXPECT_FALSE(screen.CursorVisible()) << what;
  }
}

// The 256 codes in 16 rows, in 256 attributes.
ScreenGrid CodeTable() {
  ScreenGrid grid(16, 16);
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    grid.Set(code % 16, code / 16, Cell{byte, byte});
  }
  return grid;
}

TEST(ConsoleRender, EveryCodeShowsItsGlyphInItsAttribute) {
  for (const bool erase_fills : {false, true}) {
    ScreenGrid grid = CodeTable();
    Terminal terminal({ColorDepth::kTrueColor, true, erase_fills}, {16, 16});
    terminal.Update(grid);
    ExpectShows(terminal.screen(), grid, ColorDepth::kTrueColor,
                erase_fills ? "with erase" : "without erase");
  }
}

TEST(ConsoleRender, WithoutUtf8EveryCodeShowsItsNearestAscii) {
  ScreenGrid grid = CodeTable();
  Terminal terminal({ColorDepth::kTrueColor, false, false}, {16, 16});
  const std::string bytes = terminal.Update(grid);
  for (const char byte : bytes) ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
  for (int code = 0; code < 256; ++code) {
    const auto want = static_cast<char32_t>(kNearestAscii[static_cast<std::size_t>(code)]);
    EXPECT_EQ(terminal.screen().Cell(code % 16 + 1, code / 16 + 1).ch, want) << "code " << code;
  }
  EXPECT_EQ(kNearestAscii[0xC4], '-');
  EXPECT_EQ(kNearestAscii[0xB3], '|');
  EXPECT_EQ(kNearestAscii[0x82], 'e');
}

harness::Rgb Rgb(const harness::Colour& colour) { return {colour.red, colour.green, colour.blue}; }

TEST(ConsoleRender, TrueColourIsTheExactVgaPalette) {
  ScreenGrid grid = CodeTable();
  Terminal terminal({ColorDepth::kTrueColor, true, false}, {16, 16});
  terminal.Update(grid);
  const harness::Cell brown = terminal.screen().Cell(7, 1);  // attribute 6
  EXPECT_EQ(brown.fg.index, -1);
  EXPECT_EQ(Rgb(brown.fg), (harness::Rgb{0xAA, 0x55, 0x00}));
  const harness::Cell dark_grey_on_cyan = terminal.screen().Cell(9, 4);  // attribute 0x38
  EXPECT_EQ(Rgb(dark_grey_on_cyan.fg), (harness::Rgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(Rgb(dark_grey_on_cyan.bg), (harness::Rgb{0x00, 0xAA, 0xAA}));
}

// The palette index that each PC colour gets, per depth.
struct DepthCase {
  ColorDepth depth;
  std::array<int, 16> index;
};
const DepthCase kIndexedDepths[] = {
    // 256 colours: the cube and the grey ramp nearest to the VGA colours (#AA5500: 130 = #AF5F00).
    {ColorDepth::k256, {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231}},
    // 16 colours: the PC's order in ANSI's (blue 4, red 1, brown 3, cyan 6), bright ones 8-15.
    {ColorDepth::k16, {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15}},
};

TEST(ConsoleRender, IndexedDepthsUseTheirPaletteIndexes) {
  for (const DepthCase& depth_case : kIndexedDepths) {
    ScreenGrid grid = CodeTable();
    Terminal terminal({depth_case.depth, true, false}, {16, 16});
    terminal.Update(grid);
    for (int code = 1; code < 128; ++code) {
      const harness::Cell cell = terminal.screen().Cell(code % 16 + 1, code / 16 + 1);
      EXPECT_EQ(cell.fg.index, depth_case.index[static_cast<std::size_t>(code & 15)])
          << "code " << code;
      EXPECT_EQ(cell.bg.index, depth_case.index[static_cast<std::size_t>(code >> 4 & 7)])
          << "code " << code;
    }
  }
}

TEST(ConsoleRender, BlinkBitBlinksInEveryDepth) {
  for (const ColorDepth depth :
       {ColorDepth::kTrueColor, ColorDepth::k256, ColorDepth::k16, ColorDepth::kNone}) {
    ScreenGrid grid(4, 1);
    grid.Set(0, 0, Cell{'a', 0x87});
    grid.Set(1, 0, Cell{'b', 0x07});
    grid.Set(2, 0, Cell{'c', 0x9E});
    grid.Set(3, 0, Cell{'d', 0x1E});
    Terminal terminal({depth, true, false}, {4, 1});
    terminal.Update(grid);
    for (int column = 1; column <= 4; ++column) {
      EXPECT_EQ(terminal.screen().Cell(column, 1).blink, column % 2 == 1) << "column " << column;
    }
  }
}

TEST(ConsoleRender, WithoutColourAttributesShowAsOnAMonochromeScreen) {
  struct Case {
    std::uint8_t attr;
    bool bold, underline, reverse;
  };
  const Case cases[] = {
      {0x07, false, false, false}, {0x0F, true, false, false}, {0x01, false, true, false},
      {0x09, true, true, false},   {0x70, false, false, true}, {0x5E, true, false, false},
  };
  ScreenGrid grid(6, 1);
  for (int i = 0; i < 6; ++i) grid.Set(i, 0, Cell{'x', cases[i].attr});
  Terminal terminal({ColorDepth::kNone, true, false}, {6, 1});
  const std::string bytes = terminal.Update(grid);
  EXPECT_EQ(bytes.find("38;"), std::string::npos);
  EXPECT_EQ(bytes.find("48;"), std::string::npos);
  for (int i = 0; i < 6; ++i) {
    const harness::Cell cell = terminal.screen().Cell(i + 1, 1);
    EXPECT_TRUE(cell.fg.isDefault && cell.bg.isDefault) << "attribute " << int{cases[i].attr};
    EXPECT_EQ(cell.bold, cases[i].bold) << "attribute " << int{cases[i].attr};
    EXPECT_EQ(cell.underline, cases[i].underline) << "attribute " << int{cases[i].attr};
    EXPECT_EQ(cell.reverse, cases[i].reverse) << "attribute " << int{cases[i].attr};
  }
}

// Changes made between two updates, on a 20 by 6 grid.
using Script = void (*)(ScreenGrid&, std::mt19937&);

void RandomCells(ScreenGrid& grid, std::mt19937& random) {
  for (int i = 0; i < 12; ++i) {
    grid.Set(static_cast<int>(random() % 20), static_cast<int>(random() % 6),
             Cell{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())});
  }
}
void ClearInNewColours(ScreenGrid& grid, std::mt19937& random) {
  const auto attr = static_cast<std::uint8_t>(random());
  for (int row = 0; row < grid.rows(); ++row)
    grid.Fill(row, 0, grid.columns() - 1, Cell{' ', attr});
}
void ScrollWindowUp(ScreenGrid& grid, std::mt19937& random) {
  for (int row = 1; row < 5; ++row) grid.CopyRow(row + 1, row, 3, 15);
  grid.Fill(5, 3, 15, Cell{static_cast<std::uint8_t>('a' + random() % 26), 0x1E});
}
void WriteLastColumns(ScreenGrid& grid, std::mt19937& random) {
  for (int row = 0; row < grid.rows(); ++row) {
    grid.Set(19, row, Cell{static_cast<std::uint8_t>('A' + random() % 26), 0x4F});
  }
}
void BlanksOfOtherKinds(ScreenGrid& grid, std::mt19937& random) {
  // 0 and 32 look blank and 255 is the no-break space: only the background should count.
  const std::uint8_t blanks[] = {0, 32, 255};
  for (int column = 0; column < 20; ++column) {
    grid.Set(column, 2,
             Cell{blanks[random() % 3], static_cast<std::uint8_t>(random() % 2 ? 0x17 : 0x1E)});
  }
}
void MoveCursor(ScreenGrid& grid, std::mt19937& random) {
  grid.cursor_column = static_cast<int>(random() % 20);
  grid.cursor_row = static_cast<int>(random() % 6);
}
void TextRuns(ScreenGrid& grid, std::mt19937& random) {
  const int row = static_cast<int>(random() % 6);
  const int start = static_cast<int>(random() % 10);
  for (int column = start; column < start + 8; column += 1 + static_cast<int>(random() % 2)) {
    grid.Set(column, row, Cell{static_cast<std::uint8_t>('0' + column % 10), 0x70});
  }
}

struct ScriptCase {
  const char* name;
  Script script;
};
const ScriptCase kScripts[] = {
    {"random cells", RandomCells},
    {"clear in new colours", ClearInNewColours},
    {"scroll a window", ScrollWindowUp},
    {"last columns", WriteLastColumns},
    {"blanks of other kinds", BlanksOfOtherKinds},
    {"cursor moves", MoveCursor},
    {"runs with gaps", TextRuns},
};

TEST(ConsoleRender, IncrementalUpdatesShowWhatAFullDrawShows) {
  for (const ColorDepth depth : {ColorDepth::kTrueColor, ColorDepth::k16, ColorDepth::kNone}) {
    for (const bool erase_fills : {false, true}) {
      for (const ScriptCase& script : kScripts) {
        std::mt19937 random(7);
        ScreenGrid grid(20, 6);
        Terminal terminal({depth, true, erase_fills}, {20, 6});
        terminal.Update(grid);
        for (int step = 0; step < 30; ++step) {
          script.script(grid, random);
          if (step % 3 == 0) RandomCells(grid, random);
          terminal.Update(grid);
        }
        const std::string what = std::string(script.name) + (erase_fills ? ", with erase" : "");
        ExpectShows(terminal.screen(), grid, depth, what);
        ScreenGrid fresh = grid;
        fresh.MarkAllDirty();
        Terminal full({depth, true, erase_fills}, {20, 6});
        full.Update(fresh);
        for (int row = 1; row <= 6; ++row) {
          for (int column = 1; column <= 20; ++column) {
            EXPECT_EQ(Looks(terminal.screen().Cell(column, row), depth),
                      Looks(full.screen().Cell(column, row), depth))
                << what << " at " << column << "," << row;
          }
          EXPECT_EQ(terminal.screen().RowText(row), full.screen().RowText(row)) << what;
        }
      }
    }
  }
}

TEST(ConsoleRender, OnlyWhatChangedIsSent) {
  ScreenGrid grid(80, 25);
  Terminal terminal({ColorDepth::kTrueColor, true, true}, {80, 25});
  terminal.Update(grid);
  EXPECT_EQ(terminal.Update(grid), "");
  grid.Set(40, 12, Cell{'x', 0x07});
  grid.cursor_column = 41;
  grid.cursor_row = 12;
  // A move and the character; the cursor is then in place.
  EXPECT_EQ(terminal.Update(grid), "\x1b[13;41Hx");
  // Nothing differs, although the span is dirty.
  grid.Set(40, 12, Cell{'y', 0x07});
  grid.Set(40, 12, Cell{'x', 0x07});
  EXPECT_EQ(terminal.Update(grid), "");
  // Only the foreground changes.
  grid.Set(41, 12, Cell{'z', 0x0E});
  grid.cursor_column = 42;
  EXPECT_EQ(terminal.Update(grid), "\x1b[38;2;255;255;85mz");
}

TEST(ConsoleRender, AScreenLargerThanTheTerminalIsClippedAndNeverWraps) {
  ScreenGrid grid(20, 6);
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 20; ++column) {
      grid.Set(column, row,
               Cell{static_cast<std::uint8_t>('a' + column), static_cast<std::uint8_t>(row + 1)});
    }
  }
  grid.cursor_column = 15;
  grid.cursor_row = 1;
  Terminal terminal({ColorDepth::kTrueColor, true, true}, {20, 6});
  terminal.Update(grid);
  terminal.Resize({10, 4});
  terminal.Update(grid);
  ExpectShows(terminal.screen(), grid, ColorDepth::kTrueColor, "after shrinking");
  // Changes off the terminal send nothing; the cursor off it is hidden.
  grid.Set(15, 5, Cell{'!', 0x4E});
  grid.Set(12, 0, Cell{'!', 0x4E});
  EXPECT_EQ(terminal.Update(grid), "");
  terminal.Resize({30, 8});
  terminal.Update(grid);
  ExpectShows(terminal.screen(), grid, ColorDepth::kTrueColor, "after growing");
  for (int row = 1; row <= 8; ++row) {
    EXPECT_TRUE(terminal.screen().Cell(25, row).bg.isDefault) << "beyond the screen, row " << row;
  }
}

}  // namespace
}  // namespace crt::console
