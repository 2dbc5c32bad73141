// The renderer's bytes fed into a terminal emulator of the same size: the terminal must show the
// grid, cell for cell, in every colour depth, after every kind of change.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness/pc_colours.h"
#include "harness/screen.h"
#include "platform/crt/console/glyphs.h"
#include "platform/crt/console/renderer.h"
#include "platform/crt/screen/screen_region.h"
#include "platform/host/cp437.h"

namespace crt::console {
namespace {

// A renderer and the terminal that it draws on.
class Terminal {
 public:
  // Both halves start from the same size, so a move or a fill sent by the renderer means the same
  // place on the emulated screen.
  Terminal(RenderOptions options, Size size) : renderer_(options, size), screen_(size.columns, size.rows) {}

  // One update; returns its bytes.
  std::string Update(ScreenGrid& grid) {
    // The cell changes and the cursor's placement go to the emulator as one stream, in the order a
    // real terminal would receive them. An empty result means that the update had nothing to say,
    // which OnlyWhatChangedIsSent relies on.
    std::string bytes;
    renderer_.Render(grid, bytes);
    renderer_.PlaceCursor(grid, bytes);
    screen_.Feed(bytes);
    return bytes;
  }
  void Resize(Size size) {
    // The renderer and the emulator must change size together, or bytes meant for one size would
    // be judged on another. Nothing is drawn here: the caller needs an Update before it compares
    // the screen.
    renderer_.Resize(size);
    screen_.Resize(size.columns, size.rows);
  }
  const harness::Screen& screen() const { return screen_; }

 private:
  Renderer renderer_;
  harness::Screen screen_;
};

char32_t Shown(std::uint8_t code) { return host::cp437::kToUnicode[code]; }

// What a cell shows of its attribute, written out so that a failure says what differs.
std::string Looks(const harness::Cell& cell, ColorDepth depth) {
  std::string looks;
  // With colour, the PC colour numbers are compared. Without it, any departure from the terminal's
  // default colours is named instead, so that a stray colour fails the comparison.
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
  // In colour, 0x9E reads as foreground 14, background 1 and blink. Bold, underline and reverse
  // are left as a fresh cell has them, so a renderer that used them in a colour depth would fail
  // here.
  const int attr = cell.attr;
  expected.fg.pc = attr & 15;
  // The shift binds tighter than the mask, so this takes bits 4 to 6. Bit 7 is the blink bit and
  // must stay out of the background.
  expected.bg.pc = attr >> 4 & 7;
  expected.blink = (attr & 0x80) != 0;
  // The monochrome reading: bit 3 is bold, background 7 is reverse, and underline needs foreground
  // 1 or 9 on background 0. So 0x79 is bold and reverse but not underlined, as 0x79 & 0x77 is
  // 0x71.
  if (depth == ColorDepth::kNone) {
    expected.bold = (attr & 8) != 0;
    expected.underline = (attr & 0x77) == 1;
    expected.reverse = (attr & 0x70) == 0x70;
  }
  return Looks(expected, depth);
}

// Every cell of the terminal that the grid covers shows the grid's glyph and attribute, and the
// cursor stands on the grid's.
void ExpectShows(const harness::Screen& screen, const ScreenGrid& grid, ColorDepth depth, const std::string& what) {
  // The grid and the terminal may differ in size, as in the clipping test; only the part that both
  // have can be compared.
  const int columns = std::min(grid.columns(), screen.Columns());
  const int rows = std::min(grid.rows(), screen.Rows());
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Cell want = grid.at(column, row);
      // The grid counts columns and rows from 0, the emulated screen from 1.
      const harness::Cell got = screen.Cell(column + 1, row + 1);
      // A failed ASSERT leaves this function at the first wrong cell, which keeps the screen dump
      // from being printed for each cell; the calling test goes on.
      ASSERT_EQ(got.ch, Shown(want.ch)) << what << " at " << column << "," << row << "\n" << screen.Dump();
      ASSERT_EQ(Looks(got, depth), ExpectedLooks(want, depth)) << what << " at " << column << "," << row << "\n"
                                                               << screen.Dump();
    }
  }
  // A cursor outside the shared part has no place on the terminal, so it must be hidden rather
  // than parked at the edge.
  if (grid.cursorColumn < columns && grid.cursorRow < rows) {
    EXPECT_EQ(screen.Cursor(), (harness::Position{grid.cursorColumn + 1, grid.cursorRow + 1})) << what;
    EXPECT_TRUE(screen.CursorVisible()) << what;
  } else {
    EXPECT_FALSE(screen.CursorVisible()) << what;
  }
}

// Whether an SGR's parameters set bold or blink, on or off, after a colour.
bool AttributeAfterColour(const std::string& parameters) {
  std::vector<int> fields;
  std::istringstream in(parameters);
  // An empty parameter counts as 0, as SGR defines it. Splitting before looking at values lets the
  // loop below step over the operands of 38 and 48.
  for (std::string field; std::getline(in, field, ';');) fields.push_back(field.empty() ? 0 : std::stoi(field));
  bool colour = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int field = fields[i];
    if (field == 38 || field == 48) {
      // The operands must be skipped, or a colour component of 5 or 25 would pass for a blink
      // attribute. In 38;2;85;5;25;1 the index goes from 0 to 4, the loop's own step makes it 5,
      // and the next field read is the final 1.
      i += i + 1 < fields.size() && fields[i + 1] == 2 ? 4 : 2;  // 2;R;G;B or 5;INDEX
      colour = true;
    } else if ((field >= 30 && field <= 47) || (field >= 90 && field <= 107)) {
      colour = true;
    } else if (colour && (field == 1 || field == 22 || field == 5 || field == 25)) {
      return true;
    }
  }
  return false;
}

// The 256 codes in 16 rows, in 256 attributes.
ScreenGrid CodeTable() {
  ScreenGrid grid(16, 16);
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    // The code serves as glyph and attribute at once, so the column is the foreground and the
    // row's low three bits the background. Code 0x38 stands at column 8, row 3, which the emulated
    // screen calls 9, 4. Rows 8 to 15 repeat the backgrounds with the blink bit set.
    grid.Set(code % 16, code / 16, Cell{byte, byte});
  }
  return grid;
}

TEST(ConsoleRender, EveryCodeShowsItsGlyphInItsAttribute) {
  for (const bool eraseFills : {false, true}) {
    ScreenGrid grid = CodeTable();
    // The options go by position: depth, UTF-8, eraseFills. Those not listed keep their defaults.
    Terminal terminal({ColorDepth::kTrueColor, true, eraseFills}, {16, 16});
    terminal.Update(grid);
    ExpectShows(terminal.screen(), grid, ColorDepth::kTrueColor, eraseFills ? "with erase" : "without erase");
  }
}

TEST(ConsoleRender, WithoutUtf8EveryCodeShowsItsNearestAscii) {
  ScreenGrid grid = CodeTable();
  Terminal terminal({ColorDepth::kTrueColor, false, false}, {16, 16});
  const std::string bytes = terminal.Update(grid);
  // ExpectShows cannot serve here, since it expects the Unicode glyphs. Without UTF-8 a byte of
  // 0x80 or more must not go out at all, even if the emulator were to make something of it.
  for (const char byte : bytes) ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
  for (int code = 0; code < 256; ++code) {
    const auto want = static_cast<char32_t>(kNearestAscii[static_cast<std::size_t>(code)]);
    EXPECT_EQ(terminal.screen().Cell(code % 16 + 1, code / 16 + 1).ch, want) << "code " << code;
  }
  // The loop above takes its expectations from the same table, so it would pass whatever the table
  // held. These three entries pin down the table itself: a horizontal line, a vertical line and an
  // accented letter.
  EXPECT_EQ(kNearestAscii[0xC4], '-');
  EXPECT_EQ(kNearestAscii[0xB3], '|');
  EXPECT_EQ(kNearestAscii[0x82], 'e');
}

// Keeps the three components alone, so that the comparison ignores whatever else the colour
// records, such as its palette index.
harness::Rgb Rgb(const harness::Colour& colour) { return {colour.red, colour.green, colour.blue}; }

TEST(ConsoleRender, TrueColourIsTheExactVgaPalette) {
  ScreenGrid grid = CodeTable();
  Terminal terminal({ColorDepth::kTrueColor, true, false}, {16, 16});
  terminal.Update(grid);
  const harness::Cell brown = terminal.screen().Cell(7, 1);  // attribute 6
  // No palette index: the colour must arrive as direct RGB, since a palette entry's shade depends
  // on the terminal's theme.
  EXPECT_EQ(brown.fg.index, -1);
  EXPECT_EQ(Rgb(brown.fg), (harness::Rgb{0xAA, 0x55, 0x00}));
  const harness::Cell darkGreyOnCyan = terminal.screen().Cell(9, 4);  // attribute 0x38
  EXPECT_EQ(Rgb(darkGreyOnCyan.fg), (harness::Rgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(Rgb(darkGreyOnCyan.bg), (harness::Rgb{0x00, 0xAA, 0xAA}));
}

// The palette index that each PC colour gets, per depth.
struct DepthCase {
  ColorDepth depth;
  // The position is the PC colour and the value the terminal's index. PC blue, 1, is 19 among 256
  // colours and 4 among 16.
  std::array<int, 16> index;
};
const DepthCase kIndexedDepths[] = {
    // 256 colours: the cube and the grey ramp nearest to the VGA colours (#AA5500: 130 = #AF5F00).
    {ColorDepth::k256, {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231}},
    // 16 colours: the PC's order in ANSI's (blue 4, red 1, brown 3, cyan 6), bright ones 8-15.
    {ColorDepth::k16, {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15}},
};

TEST(ConsoleRender, IndexedDepthsUseTheirPaletteIndexes) {
  for (const DepthCase& depthCase : kIndexedDepths) {
    ScreenGrid grid = CodeTable();
    Terminal terminal({depthCase.depth, true, false}, {16, 16});
    terminal.Update(grid);
    // Codes below 128 have the blink bit clear. They pair the eight backgrounds with the sixteen
    // foregrounds, except for black on black, which is code 0.
    for (int code = 1; code < 128; ++code) {
      const harness::Cell cell = terminal.screen().Cell(code % 16 + 1, code / 16 + 1);
      EXPECT_EQ(cell.fg.index, depthCase.index[static_cast<std::size_t>(code & 15)]) << "code " << code;
      EXPECT_EQ(cell.bg.index, depthCase.index[static_cast<std::size_t>(code >> 4 & 7)]) << "code " << code;
    }
  }
}

TEST(ConsoleRender, BlinkBitBlinksInEveryDepth) {
  for (const ColorDepth depth : {ColorDepth::kTrueColor, ColorDepth::k256, ColorDepth::k16, ColorDepth::kNone}) {
    ScreenGrid grid(4, 1);
    // Blinking and steady cells alternate, so the renderer has to switch blink on and off between
    // neighbours. The first two differ in the blink bit alone, as do the last two.
    grid.Set(0, 0, Cell{'a', 0x87});
    grid.Set(1, 0, Cell{'b', 0x07});
    grid.Set(2, 0, Cell{'c', 0x9E});
    grid.Set(3, 0, Cell{'d', 0x1E});
    Terminal terminal({depth, true, false}, {4, 1});
    const std::string bytes = terminal.Update(grid);
    for (int column = 1; column <= 4; ++column) {
      // The emulated columns 1 and 3 hold 0x87 and 0x9E, the two attributes with bit 7 set.
      EXPECT_EQ(terminal.screen().Cell(column, 1).blink, column % 2 == 1) << "column " << column;
    }
    // Blink and bold go before the colours in each SGR: Emacs' term takes a 25 or 22 after them
    // as a reset of the colours.
    static const std::regex kSgr("\x1b\\[([0-9;]*)m");
    for (std::sregex_iterator it(bytes.begin(), bytes.end(), kSgr), end; it != end; ++it) {
      EXPECT_FALSE(AttributeAfterColour((*it)[1].str())) << (*it)[1].str();
    }
  }
}

TEST(ConsoleRender, WithoutColourAttributesShowAsOnAMonochromeScreen) {
  struct Case {
    std::uint8_t attr;
    bool bold, underline, reverse;
  };
  // 0x09 is bold and underlined at once, as its low bits are foreground 1 with the bright bit.
  // 0x5E is only bold: its background 5 is not the 7 that turns a cell to reverse.
  const Case cases[] = {
      {0x07, false, false, false}, {0x0F, true, false, false}, {0x01, false, true, false},
      {0x09, true, true, false},   {0x70, false, false, true}, {0x5E, true, false, false},
  };
  ScreenGrid grid(6, 1);
  for (int i = 0; i < 6; ++i) grid.Set(i, 0, Cell{'x', cases[i].attr});
  Terminal terminal({ColorDepth::kNone, true, false}, {6, 1});
  const std::string bytes = terminal.Update(grid);
  // 38 and 48 introduce the extended colours. The short forms, such as 34, are caught by the check
  // for default colours below.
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
    // The remainders keep the position inside the 20 by 6 grid, and the casts keep the low eight
    // bits. A position may be drawn twice, in which case the later cell stands.
    grid.Set(static_cast<int>(random() % 20), static_cast<int>(random() % 6),
             Cell{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())});
  }
}
void ClearInNewColours(ScreenGrid& grid, std::mt19937& random) {
  const auto attr = static_cast<std::uint8_t>(random());
  // Fill takes its last column inclusively, hence the minus one.
  for (int row = 0; row < grid.rows(); ++row) grid.Fill(row, 0, grid.columns() - 1, Cell{' ', attr});
}
// Scrolls of a window, of a window twice, of the whole width and downwards, with a new line in
// each: as the facility scrolls, so that the grid notes the scroll.
void ScrollWindowUp(ScreenGrid& grid, std::mt19937& random) {
  // A region is left, top, right and bottom, counted from 0 and inclusive. Scrolling up empties
  // row 5, the bottom one, and the letter below is written into that new line.
  ScrollUp(grid, Region{3, 1, 15, 5}, 0x4F);
  grid.Set(3, 5, Cell{static_cast<std::uint8_t>('a' + random() % 26), 0x4F});
}
void ScrollWindowUpTwice(ScreenGrid& grid, std::mt19937& random) {
  // Both scrolls come before the next update, so the renderer meets a shift of two rows in one go,
  // with the first new letter already moved up to row 4.
  ScrollWindowUp(grid, random);
  ScrollWindowUp(grid, random);
}
void ScrollWholeWidthUp(ScreenGrid& grid, std::mt19937& random) {
  ScrollUp(grid, Region{0, 0, 19, 5}, static_cast<std::uint8_t>(random() % 2 ? 0x07 : 0x17));
  grid.Set(static_cast<int>(random() % 20), 5, Cell{'z', 0x1E});
}
void ScrollWindowDown(ScreenGrid& grid, std::mt19937& random) {
  // Scrolling down empties the top row of the region, so the new letter goes to row 2.
  ScrollDown(grid, Region{2, 2, 17, 4}, 0x20);
  grid.Set(2, 2, Cell{static_cast<std::uint8_t>('A' + random() % 26), 0x2F});
}
void ScrollTwoRegions(ScreenGrid& grid, std::mt19937& random) {
  // The two windows overlap: the first covers columns 3 to 15 of rows 1 to 5, the second columns 2
  // to 17 of rows 2 to 4. The second scroll thus moves rows that the first has already moved.
  ScrollWindowUp(grid, random);
  ScrollWindowDown(grid, random);
}
// Runs of one glyph and of blanks inside rows, up to the last column.
void GlyphRuns(ScreenGrid& grid, std::mt19937& random) {
  const int row = static_cast<int>(random() % 6);
  const int start = static_cast<int>(random() % 12);
  // Two codes that look blank, a box-drawing line outside ASCII and an ASCII letter: terminals may
  // erase or repeat each kind differently.
  const std::uint8_t glyphs[] = {' ', 0xC4, 'x', 0};
  const Cell cell{glyphs[random() % 4], static_cast<std::uint8_t>(random() % 2 ? 0x07 : 0x5E)};
  // The run is 5 to 16 cells long before the cap at column 19. From column 11 it could reach 26,
  // so the cap also makes runs that end exactly at the edge.
  grid.Fill(row, start, std::min(19, start + 4 + static_cast<int>(random() % 12)), cell);
}
void WriteLastColumns(ScreenGrid& grid, std::mt19937& random) {
  for (int row = 0; row < grid.rows(); ++row) {
    // A glyph in the last column leaves a real terminal about to wrap, and in the bottom row a
    // wrap would scroll the screen. A renderer that mishandles this shifts rows or misplaces the
    // next write.
    grid.Set(19, row, Cell{static_cast<std::uint8_t>('A' + random() % 26), 0x4F});
  }
}
void BlanksOfOtherKinds(ScreenGrid& grid, std::mt19937& random) {
  // 0 and 32 look blank and 255 is the no-break space: only the background should count.
  const std::uint8_t blanks[] = {0, 32, 255};
  for (int column = 0; column < 20; ++column) {
    // Both attributes have background 1 and differ only in the foreground.
    grid.Set(column, 2, Cell{blanks[random() % 3], static_cast<std::uint8_t>(random() % 2 ? 0x17 : 0x1E)});
  }
}
void MoveCursor(ScreenGrid& grid, std::mt19937& random) {
  grid.cursorColumn = static_cast<int>(random() % 20);
  grid.cursorRow = static_cast<int>(random() % 6);
}
void TextRuns(ScreenGrid& grid, std::mt19937& random) {
  const int row = static_cast<int>(random() % 6);
  const int start = static_cast<int>(random() % 10);
  // A step of 2 leaves one untouched cell between two changed ones, where the renderer may either
  // move the cursor or rewrite the gap. The last possible column is 16, inside the grid.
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
    {"scroll a window twice", ScrollWindowUpTwice},
    {"scroll the whole width", ScrollWholeWidthUp},
    {"scroll a window down", ScrollWindowDown},
    {"scroll two windows", ScrollTwoRegions},
    {"runs of one glyph", GlyphRuns},
    {"last columns", WriteLastColumns},
    {"blanks of other kinds", BlanksOfOtherKinds},
    {"cursor moves", MoveCursor},
    {"runs with gaps", TextRuns},
};

// What the terminal can do beyond writing glyphs and moving the cursor, from nothing to all.
struct Abilities {
  const char* name;
  // These flags are filled in by position in the tables below, so a new or moved one changes the
  // meaning of each row.
  bool eraseFills, eraseRuns, repeatAscii, repeatGlyphs, scrollRegion, leftRightMargins;
};
// The first row must stay the one with every ability off: CheaperControlsShowTheSameForFewerBytes
// uses it as the baseline for byte counts.
const Abilities kAbilities[] = {
    {"no erase", false, false, false, false, false, false},
    {"erase", true, false, false, false, false, false},
    {"erase runs", true, true, false, false, false, false},
    {"repeat without erase", false, false, true, true, false, false},
    {"erase runs and repeat", true, true, true, true, false, false},
    {"repeat of ASCII alone", true, true, true, false, false, false},
    {"scroll margins without erase", false, false, false, false, true, false},
    {"scroll margins", true, true, true, true, true, false},
    {"left and right margins", true, true, true, true, true, true},
};

RenderOptions With(ColorDepth depth, const Abilities& abilities) {
  // The values follow the order of the fields of RenderOptions, with UTF-8 on. As most are bools,
  // two swapped ones would still compile and test the wrong ability.
  return {depth,
          true,
          abilities.eraseFills,
          abilities.eraseRuns,
          abilities.repeatAscii,
          abilities.repeatGlyphs,
          abilities.scrollRegion,
          abilities.leftRightMargins};
}

TEST(ConsoleRender, IncrementalUpdatesShowWhatAFullDrawShows) {
  for (const ColorDepth depth : {ColorDepth::kTrueColor, ColorDepth::k16, ColorDepth::kNone}) {
    for (const Abilities& abilities : kAbilities) {
      for (const ScriptCase& script : kScripts) {
        // A fixed seed, renewed for each combination, so that a failure comes back on the next run
        // and does not depend on the combinations before it.
        std::mt19937 random(7);
        ScreenGrid grid(20, 6);
        Terminal terminal(With(depth, abilities), {20, 6});
        // Draws the starting grid, so that the updates in the loop are incremental ones.
        terminal.Update(grid);
        for (int step = 0; step < 30; ++step) {
          script.script(grid, random);
          // Every third step puts scattered cells on top of the scripted change within the same
          // update, so that a noted scroll no longer matches the grid exactly.
          if (step % 3 == 0) RandomCells(grid, random);
          terminal.Update(grid);
        }
        const std::string what = std::string(script.name) + ", " + abilities.name;
        ExpectShows(terminal.screen(), grid, depth, what);
        ScreenGrid fresh = grid;
        // The second renderer has drawn nothing yet and must look at every cell, whatever change
        // marks came along with the copy.
        fresh.MarkAllDirty();
        Terminal full(With(depth, abilities), {20, 6});
        full.Update(fresh);
        for (int row = 1; row <= 6; ++row) {
          for (int column = 1; column <= 20; ++column) {
            // The incremental screen is held against one drawn in a single pass. These coordinates
            // count from 1, those in the messages of ExpectShows from 0.
            EXPECT_EQ(Looks(terminal.screen().Cell(column, row), depth), Looks(full.screen().Cell(column, row), depth))
                << what << " at " << column << "," << row;
          }
          EXPECT_EQ(terminal.screen().RowText(row), full.screen().RowText(row)) << what;
        }
      }
    }
  }
}

// A 40 by 8 screen of text lines, each unlike the others, in two colours, as a test leaves it.
ScreenGrid TextLines() {
  const char* const kWords[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"};
  ScreenGrid grid(40, 8);
  for (int row = 0; row < 8; ++row) {
    // Pairing the words from both ends makes each row differ from the others, so a row moved to
    // the wrong place shows. The longest line, "charlie foxtrot text", is exactly the 20 columns
    // of one half.
    const std::string line = std::string(kWords[row]) + " " + kWords[7 - row] + " text";
    for (int column = 0; column < 40; ++column) {
      const auto i = static_cast<std::size_t>(column % 20);
      grid.Set(column, row,
               Cell{static_cast<std::uint8_t>(i < line.size() ? line[i] : ' '),
                    static_cast<std::uint8_t>(column < 20 ? 0x4F : 0x17)});
    }
  }
  return grid;
}

// Columns 2 to 37 are 36 cells: one glyph written and 35 repeats, which is the 35 in the expected
// control.
void RuleOfLines(ScreenGrid& grid) { grid.Fill(3, 2, 37, Cell{0xC4, 0x4F}); }
// Columns 1 to 30 are 30 blanks: one erase of 30, or a written blank with 29 repeats.
void BlanksInsideARow(ScreenGrid& grid) { grid.Fill(2, 1, 30, Cell{' ', 0x17}); }
void WindowScrolledUp(ScreenGrid& grid) {
  // Rows 1 to 6 and columns 0 to 19 become margins 2;7 and 1;20 in the terminal's count from 1.
  // The two scrolls become two line feeds on row 7, the region's bottom. Mode 69 must be on before
  // the column margins are set, since otherwise the final s means saving the cursor, and the
  // margins are undone afterwards so that later writes are not confined.
  ScrollUp(grid, Region{0, 1, 19, 6}, 0x4F);
  ScrollUp(grid, Region{0, 1, 19, 6}, 0x4F);
}
// Expected as a reverse index on the top row, which moves the region down by one. Setting the
// margins has already sent the cursor home, so no move precedes it.
void WholeWidthScrolledDown(ScreenGrid& grid) { ScrollDown(grid, Region{0, 0, 39, 7}, 0x17); }

struct CheaperCase {
  const char* what;
  void (*change)(ScreenGrid&);
  Abilities abilities;
  const char* control;  // what the update holds
};
const CheaperCase kCheaperCases[] = {
    {"a rule repeated", RuleOfLines, {"repeat", false, false, true, true, false, false}, "\x1b[35b"},
    {"blanks erased in the row", BlanksInsideARow, {"erase runs", true, true, false, false, false, false}, "\x1b[30X"},
    {"blanks repeated", BlanksInsideARow, {"all", true, true, true, true, true, true}, " \x1b[29b"},
    {"a window moved",
     WindowScrolledUp,
     {"all", true, true, true, true, true, true},
     "\x1b[?69h\x1b[2;7r\x1b[1;20s\x1b[7H\n\n\x1b[s\x1b[?69l\x1b[r"},
    {"the whole width moved",
     WholeWidthScrolledDown,
     {"scroll margins", false, false, false, false, true, false},
     "\x1b[1;8r\x1bM\x1b[r"},
};

TEST(ConsoleRender, CheaperControlsShowTheSameForFewerBytes) {
  for (const ColorDepth depth : {ColorDepth::kTrueColor, ColorDepth::k16}) {
    for (const CheaperCase& test : kCheaperCases) {
      std::size_t bytesWithout = 0;
      // The plain run must come first: it leaves the byte count that the second run has to beat.
      for (const bool with : {false, true}) {
        ScreenGrid grid = TextLines();
        const Abilities& abilities = with ? test.abilities : kAbilities[0];
        Terminal terminal(With(depth, abilities), {40, 8});
        terminal.Update(grid);
        test.change(grid);
        const std::string bytes = terminal.Update(grid);
        const std::string what = std::string(test.what) + (with ? "" : ", without");
        ExpectShows(terminal.screen(), grid, depth, what);
        if (!with) {
          bytesWithout = bytes.size();
          continue;
        }
        // Fewer bytes alone could come from some other saving, so the exact control is looked for
        // as well.
        EXPECT_NE(bytes.find(test.control), std::string::npos) << what << ": " << ::testing::PrintToString(bytes);
        EXPECT_LT(bytes.size(), bytesWithout) << what;
      }
    }
  }
}

// Where the terminal repeats ASCII alone (tmux), a rule of box-drawing glyphs is written out and
// a run of blanks still repeated.
TEST(ConsoleRender, RepeatsOnlyTheGlyphsThatTheTerminalRepeats) {
  const Abilities asciiAlone = {"repeat of ASCII alone", false, false, true, false, false, false};
  // Both changes are long runs of one glyph. Only the blanks are ASCII, so only they may bring a
  // repeat control.
  for (const auto& [change, repeated] : {std::pair{&RuleOfLines, false}, std::pair{&BlanksInsideARow, true}}) {
    ScreenGrid grid = TextLines();
    Terminal terminal(With(ColorDepth::k16, asciiAlone), {40, 8});
    terminal.Update(grid);
    change(grid);
    const std::string bytes = terminal.Update(grid);
    ExpectShows(terminal.screen(), grid, ColorDepth::k16, asciiAlone.name);
    EXPECT_EQ(std::regex_search(bytes, std::regex("\x1b\\[[0-9]*b")), repeated) << ::testing::PrintToString(bytes);
  }
}

// A window scroll moves no region where the terminal lacks left and right margins, nor where
// the scroll took every row away.
TEST(ConsoleRender, ARegionMovesOnlyWhereTheTerminalCanMoveIt) {
  const Abilities withoutMargins = {"scroll margins", true, true, true, true, true, false};
  ScreenGrid grid = TextLines();
  Terminal terminal(With(ColorDepth::k16, withoutMargins), {40, 8});
  terminal.Update(grid);
  WindowScrolledUp(grid);
  // The window covers the left half alone. With top and bottom margins only, a scroll would drag
  // columns 20 to 39 along, so the rows have to be rewritten.
  std::string bytes = terminal.Update(grid);
  EXPECT_EQ(bytes.find("\x1b[?69h"), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[2;7r"), std::string::npos);
  // Eight scrolls of an eight-row grid leave no old row on the screen, so there is nothing worth
  // moving.
  for (int i = 0; i < 8; ++i) ScrollUp(grid, Region{0, 0, 39, 7}, 0x07);
  bytes = terminal.Update(grid);
  EXPECT_EQ(bytes.find("\x1b[1;8r"), std::string::npos);
  ExpectShows(terminal.screen(), grid, ColorDepth::k16, "all rows scrolled away");
}

TEST(ConsoleRender, OnlyWhatChangedIsSent) {
  ScreenGrid grid(80, 25);
  Terminal terminal({ColorDepth::kTrueColor, true, true}, {80, 25});
  terminal.Update(grid);
  EXPECT_EQ(terminal.Update(grid), "");
  grid.Set(40, 12, Cell{'x', 0x07});
  grid.cursorColumn = 41;
  // The cursor is set where writing the x will leave it, just right of column 40, so no second
  // move is due. Counted from 1, the cell is 13;41.
  grid.cursorRow = 12;
  // A move and the character; the cursor is then in place.
  EXPECT_EQ(terminal.Update(grid), "\x1b[13;41Hx");
  // Nothing differs, although the span is dirty.
  grid.Set(40, 12, Cell{'y', 0x07});
  // The y is overwritten before the update, so the cell ends as the terminal already shows it.
  grid.Set(40, 12, Cell{'x', 0x07});
  EXPECT_EQ(terminal.Update(grid), "");
  // Only the foreground changes.
  grid.Set(41, 12, Cell{'z', 0x0E});
  grid.cursorColumn = 42;
  // The cursor still stands at column 41 from the earlier update, so no move is needed. Foreground
  // 14 is the VGA yellow 255, 255, 85, and the unchanged background is not sent again.
  EXPECT_EQ(terminal.Update(grid), "\x1b[38;2;255;255;85mz");
}

TEST(ConsoleRender, AScreenLargerThanTheTerminalIsClippedAndNeverWraps) {
  ScreenGrid grid(20, 6);
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 20; ++column) {
      grid.Set(column, row, Cell{static_cast<std::uint8_t>('a' + column), static_cast<std::uint8_t>(row + 1)});
    }
  }
  // Column 15 fits the 20 columns but not the 10 left after shrinking, so the cursor must be
  // hidden there and come back after growing.
  grid.cursorColumn = 15;
  grid.cursorRow = 1;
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
    // The grid ends at column 20, so column 25 belongs to no cell of it. An erase to the end of
    // the line in a cell's background would colour it.
    EXPECT_TRUE(terminal.screen().Cell(25, row).bg.isDefault) << "beyond the screen, row " << row;
  }
}

}  // namespace
}  // namespace crt::console
