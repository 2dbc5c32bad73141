// The two writers on a 20 x 6 screen: StdOut's screen writer inside the window in textAttr, and
// the console device over the whole screen in the colours already there.
#include <gtest/gtest.h>

#include <string>

#include "tests/crt/small_screen.h"

namespace crt::testing {
namespace {

using ScreenWriter = SmallScreen;
using ConsoleDevice = SmallScreen;

// The window used below: columns 3 to 8, rows 2 to 4 of the screen.
void SmallWindow() { SetWindow(3, 2, 8, 4); }

// Index 2 is screen column 3, and six characters span the window's width.
std::string WindowPart(const std::string& row) { return row.substr(2, 6); }

// Control codes act relative to the window: "abc" and two backspaces end on screen column 3 + 3 -
// 2 = 4 with the letters still there. The string holding code 0 is built with an explicit length,
// since a plain literal would end at the zero.
TEST_F(ScreenWriter, ControlCodes) {
  struct Case {
    const char* what;
    std::string text;
    std::uint8_t startColumn;
    std::string firstRow;  // the window's first row afterwards
    int column, row;       // the cursor afterwards, screen position
    int rings;
  };
  // clang-format off
  const Case cases[] = {
      {"backspace steps left without erasing", "abc\b\b", 1, "abc   ", 4, 2, 0},
      {"backspace stops at the window's left edge", "\b\b", 1, "      ", 3, 2, 0},
      {"carriage return goes to the window's first column", "ab\r", 3, "  ab  ", 3, 2, 0},
      {"line feed goes down in the same column", "ab\n", 1, "ab    ", 5, 3, 0},
      {"bell rings and does not move", "\a", 2, "      ", 4, 2, 1},
      {"0 and 27 show as glyphs", std::string("\0\x1b", 2), 1, std::string("\0\x1b    ", 6), 5,
       2, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case afresh; the bell count has to return to zero too, as the case after the
    // ringing one expects none.
    SetUp();
    SmallWindow();
    MoveCursor(c.startColumn, 1);
    Out(c.text);
    EXPECT_EQ(WindowPart(Row(2)), c.firstRow);
    EXPECT_EQ(Cursor(), std::make_pair(c.column, c.row));
    EXPECT_EQ(bells, c.rings);
  }
}

TEST_F(ScreenWriter, WritesInTextAttrAndWrapsAtTheWindowsEdge) {
  SmallWindow();
  textAttr = 0x4E;
  Out("abcdefgh");
  EXPECT_EQ(Row(2), "  abcdef            ");
  EXPECT_EQ(Row(3), "  gh                ");
  EXPECT_EQ(Attrs(2), "7x2 78x6 7x12");
  EXPECT_EQ(Attrs(3), "7x2 78x2 7x16");
  EXPECT_EQ(Cursor(), std::make_pair(5, 3));
  // The whole text counts as one update, even though it wraps onto a second row.
  EXPECT_EQ(updates, 1);
}

// The wrap is not put off until the next character: after six letters in a six-column window the
// cursor already stands in column 1 of row 2.
TEST_F(ScreenWriter, AFullRowMovesTheCursorToTheNextRowAtOnce) {
  SmallWindow();
  Out("abcdef");
  EXPECT_EQ(Cursor(), std::make_pair(3, 3));
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 2);
}

// Moved rows carry their colours along, and only the row that scrolls in takes the current
// attribute, 4 * 16 + 7 = 71. The cursor keeps its column, screen column 4.
TEST_F(ScreenWriter, LineFeedOnTheBottomRowScrollsOnlyTheWindow) {
  FillWithRowLetters();
  SmallWindow();
  SetTextBackground(4);
  MoveCursor(2, 3);
  Out("\n");
  EXPECT_EQ(Row(1), "aaaaaaaaaaaaaaaaaaaa");
  EXPECT_EQ(Row(2), "bbccccccbbbbbbbbbbbb");
  EXPECT_EQ(Row(3), "ccddddddcccccccccccc");
  EXPECT_EQ(Row(4), "dd      dddddddddddd");
  EXPECT_EQ(Row(5), "eeeeeeeeeeeeeeeeeeee");
  EXPECT_EQ(Attrs(4), "7x2 71x6 7x12");
  EXPECT_EQ(Attrs(3), "7x20");
  EXPECT_EQ(Cursor(), std::make_pair(4, 4));
}

// The letter is written on screen row 4 and the scroll follows in the same write, so it ends up on
// row 3 with the cursor at the start of the emptied bottom row.
TEST_F(ScreenWriter, TheBottomRightCornerScrollsTheWindowAtOnce) {
  FillWithRowLetters();
  SmallWindow();
  MoveCursor(6, 3);
  Out("Z");
  EXPECT_EQ(Row(2), "bbccccccbbbbbbbbbbbb");
  EXPECT_EQ(Row(3), "ccdddddZcccccccccccc");
  EXPECT_EQ(Row(4), "dd      dddddddddddd");
  EXPECT_EQ(Cursor(), std::make_pair(3, 4));
}

TEST_F(ScreenWriter, KeyboardReaderOpensForReading) {
  int result = -1;
  auto reader = ScreenChannelOpener().Open(rt::ChannelMode::kInput, result);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(reader->Close(), 0);
}

// Clearing homes the cursor to screen 3,2, from where ten digits run past the window's edge at
// column 8 to column 12. Text colour 14 has no effect here: cells keep 39 inside the window and 7
// outside.
TEST_F(ConsoleDevice, IgnoresTheWindowAndKeepsEachCellsColour) {
  SmallWindow();
  SetTextBackground(2);
  ClearWindow();
  SetTextColor(14);
  Con("0123456789");
  EXPECT_EQ(Row(2), "  0123456789        ");
  EXPECT_EQ(Attrs(2), "7x2 39x6 7x12");
  EXPECT_EQ(Cursor(), std::make_pair(13, 2));
}

TEST_F(ConsoleDevice, WrapsAtTheScreensEdgeAndScrollsTheWholeScreen) {
  FillWithRowLetters();
  // Grid cells count from 0, so 19,5 is the bottom right corner. Its colour, 0x1E = 30, is unlike
  // the others, which shows where the new line's colour comes from.
  Screen().Set(19, 5, Cell{'f', 0x1E});
  MoveCursor(19, 6);
  Con("XY");
  EXPECT_EQ(Row(1), "bbbbbbbbbbbbbbbbbbbb");
  EXPECT_EQ(Row(5), "ffffffffffffffffffXY");
  EXPECT_EQ(Row(6), std::string(20, ' '));
  // The new bottom line takes the colour of the scrolled row's last cell.
  EXPECT_EQ(Attrs(6), "30x20");
  EXPECT_EQ(Cursor(), std::make_pair(1, 6));
}

TEST_F(ConsoleDevice, ActsOnControlCodesOverTheWholeScreen) {
  SmallWindow();
  Con("ab\r\n");
  // The return goes to the screen's first column, not to the window's, which is column 3.
  EXPECT_EQ(Cursor(), std::make_pair(1, 3));
  Con("\b\a");
  EXPECT_EQ(Cursor(), std::make_pair(1, 3));
  EXPECT_EQ(bells, 1);
  Con("cd\b\b");
  EXPECT_EQ(Row(3), "cd                  ");
  EXPECT_EQ(Cursor(), std::make_pair(1, 3));
}

// The device moves the cursor from screen column 4 to 7, and the writer carries on there up to
// column 10, which is 8 in a window starting at column 3.
TEST_F(ConsoleDevice, SharesTheCursorWithTheScreenWriter) {
  SetWindow(3, 2, 20, 6);
  MoveCursor(2, 2);
  Con("con");
  SetTextColor(12);
  Out("out");
  EXPECT_EQ(Row(3), "   conout           ");
  EXPECT_EQ(Attrs(3), "7x6 12x3 7x11");
  EXPECT_EQ(CursorColumn(), 8);
  EXPECT_EQ(CursorRow(), 2);
}

TEST_F(ConsoleDevice, RowNumbersEndingOnTheLastRowDoNotScroll) {
  Con("top");
  MoveCursor(1, 2);
  // Four line feeds lead from row 2 to row 6. The last number is written without one, as another
  // line feed there would scroll "top" away.
  for (const char* number : {"2", "3", "4", "5"}) Con(std::string(number) + "\r\n");
  Con("6");
  EXPECT_EQ(Row(1), "top                 ");
  EXPECT_EQ(Row(2).substr(0, 2), "2 ");
  EXPECT_EQ(Row(6).substr(0, 2), "6 ");
  EXPECT_EQ(Cursor(), std::make_pair(2, 6));

  // A ruler as wide as the screen leaves the cursor at the start of the next row.
  MoveCursor(1, 3);
  Con("12345678901234567890");
  EXPECT_EQ(Row(3), "12345678901234567890");
  EXPECT_EQ(Cursor(), std::make_pair(1, 4));
}

TEST_F(ConsoleDevice, ARulerWiderThanTheScreenWrapsOntoTheNextRow) {
  Resize(8, 6);
  MoveCursor(1, 3);
  // The first eight digits fill row 3 and already move the cursor on, so the second eight start on
  // row 4 without a line feed.
  for (int tens = 0; tens < 2; ++tens) Con("12345678");
  EXPECT_EQ(Row(3), "12345678");
  EXPECT_EQ(Row(4), "12345678");
  EXPECT_EQ(Cursor(), std::make_pair(1, 5));
}

TEST_F(ConsoleDevice, EveryOpenGetsAHandleOfItsOwn) {
  int result = -1;
  auto first = ConsoleDeviceOpener().Open(rt::ChannelMode::kOutput, result);
  auto second = ConsoleDeviceOpener().Open(rt::ChannelMode::kOutput, result);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->Handle(), second->Handle());
  EXPECT_GE(first->Handle(), 5);
  // Noted while the channel is still open, to compare after it is closed.
  const int freed = first->Handle();
  EXPECT_EQ(first->Close(), 0);
  // The second channel is still open, so getting the first one's number again shows that a closed
  // handle is reused.
  auto third = ConsoleDeviceOpener().Open(rt::ChannelMode::kOutput, result);
  EXPECT_EQ(third->Handle(), freed);
}

}  // namespace
}  // namespace crt::testing
