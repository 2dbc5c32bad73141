// The window, cursor, colour and line operations on a 20 x 6 screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/crt/small_screen.h"

namespace crt::testing {
namespace {

using ScreenModel = SmallScreen;

// Window corners count from 0 and Cursor() from 1, so a 20 x 6 screen has its last corner at 19,5
// and its cursor at 1,1.
TEST_F(ScreenModel, SetUpLeavesTheStartUpState) {
  EXPECT_EQ(windowMin, 0);
  EXPECT_EQ(windowMax, WindowCorner(19, 5));
  EXPECT_EQ(textAttr, 7);
  EXPECT_EQ(normAttr, 7);
  EXPECT_TRUE(checkBreak);
  EXPECT_FALSE(checkEOF);
  EXPECT_TRUE(directVideo);
  EXPECT_FALSE(checkSnow);
  EXPECT_EQ(Cursor(), std::make_pair(1, 1));
  EXPECT_EQ(Row(6), std::string(20, ' '));
  EXPECT_EQ(Attrs(6), "7x20");
}

// Each side is held to 1 to 256, so 0 and -4 become 1 and 300 and 999 become 256. The mode is 3 in
// colour and 7 without, and the cases with more than 25 rows have 256 added: 3 + 256 = 259.
TEST(ScreenSetUp, ClampsTheSizeAndSetsTheVideoMode) {
  struct Case {
    int columns, rows;
    bool color;
    int gridColumns, gridRows;
    std::uint16_t lastMode;
  };
  // clang-format off
  const Case cases[] = {
      {80, 25, true, 80, 25, 3},       {80, 25, false, 80, 25, 7},
      {80, 26, true, 80, 26, 259},     {132, 50, false, 132, 50, 263},
      {0, -4, true, 1, 1, 3},          {300, 999, true, 256, 256, 259},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << "x" << c.rows << " color " << c.color);
    SetUpScreen(c.columns, c.rows, c.color);
    EXPECT_EQ(Screen().columns(), c.gridColumns);
    EXPECT_EQ(Screen().rows(), c.gridRows);
    EXPECT_EQ(lastMode, c.lastMode);
    EXPECT_EQ(windowMax, WindowCorner(c.gridColumns - 1, c.gridRows - 1));
  }
}

// A call is taken whole or not at all: a 0 coordinate, a first corner beyond the second or a
// corner off the screen leaves both the window and the cursor alone. A window of one cell, 5,2 to
// 5,2, is valid.
TEST_F(ScreenModel, SetWindowTakesOnlyCornersTheScreenHolds) {
  struct Case {
    std::uint8_t x1, y1, x2, y2;
    bool taken;
  };
  // clang-format off
  const Case cases[] = {
      {1, 1, 20, 6, true},  {5, 2, 5, 2, true},   {3, 2, 8, 4, true},  {0, 1, 5, 5, false},
      {1, 0, 5, 5, false},  {6, 1, 5, 5, false},  {1, 4, 5, 3, false}, {1, 1, 21, 6, false},
      {1, 1, 20, 7, false}, {0, 0, 0, 0, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.x1} << "," << int{c.y1} << " .. " << int{c.x2} << "," << int{c.y2});
    // A known window with the cursor off its corner makes a refused call visible: the corners stay
    // 1,1 and 9,4 counted from 0, and the cursor stays on screen 4,4. A taken call homes the
    // cursor instead.
    SetWindow(2, 2, 10, 5);
    MoveCursor(3, 3);
    SetWindow(c.x1, c.y1, c.x2, c.y2);
    if (c.taken) {
      EXPECT_EQ(windowMin, WindowCorner(c.x1 - 1, c.y1 - 1));
      EXPECT_EQ(windowMax, WindowCorner(c.x2 - 1, c.y2 - 1));
      EXPECT_EQ(Cursor(), std::make_pair(int{c.x1}, int{c.y1}));
    } else {
      EXPECT_EQ(windowMin, WindowCorner(1, 1));
      EXPECT_EQ(windowMax, WindowCorner(9, 4));
      EXPECT_EQ(Cursor(), std::make_pair(4, 4));
    }
  }
}

// Positions are relative to the window and valid from 1 to its size, here 6 x 3, so 6,3 lands on
// screen 3 + 5, 2 + 2 = 8,4. With either coordinate at 0 or one past the edge, neither moves.
TEST_F(ScreenModel, MoveCursorIgnoresPositionsOutsideTheWindow) {
  struct Case {
    std::uint8_t x, y;
    int column, row;  // the screen position afterwards
  };
  // The window is columns 3 to 8 and rows 2 to 4; the cursor starts at its 2,2 (screen 4,3).
  // clang-format off
  const Case cases[] = {
      {1, 1, 3, 2}, {6, 3, 8, 4}, {0, 1, 4, 3},     {1, 0, 4, 3},
      {7, 1, 4, 3}, {1, 4, 4, 3}, {255, 255, 4, 3},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.x} << "," << int{c.y});
    SetWindow(3, 2, 8, 4);
    MoveCursor(2, 2);
    MoveCursor(c.x, c.y);
    EXPECT_EQ(Cursor(), std::make_pair(c.column, c.row));
    // The window starts at screen column 3 and row 2, so its own coordinates are 2 and 1 less than
    // the screen's.
    EXPECT_EQ(CursorColumn(), c.column - 2);
    EXPECT_EQ(CursorRow(), c.row - 1);
  }
}

TEST_F(ScreenModel, ColourOperations) {
  using Operation = void (*)(std::uint8_t);
  const Operation textColor = SetTextColor;
  const Operation background = SetTextBackground;
  // The video calls take no argument; wrapping them in lambdas without captures gives them the
  // same pointer type as the colour setters, so one table can hold all five.
  const Operation low = [](std::uint8_t) { LowVideo(); };
  const Operation high = [](std::uint8_t) { HighVideo(); };
  const Operation norm = [](std::uint8_t) { NormVideo(); };
  struct Case {
    const char* what;
    Operation operation;
    std::uint8_t start, argument, result;
  };
  // The attribute byte holds the foreground in bits 0-3, the background in bits 4-6 and blink in
  // bit 7. A text colour above 15 turns blink on: 0x1C over 0x20 keeps background 2 and gives 32 +
  // 12 + 128 = 172. A background uses only its low three bits, so 14 becomes 6 and 0x0F turns into
  // 0x6F.
  const Case cases[] = {
      {"light green with blink", textColor, 7, 138, 138},
      {"below 16 turns blink off", textColor, 138, 10, 10},
      {"keeps the background", textColor, 0x17, 15, 0x1F},
      {"drops the old blink", textColor, 0x9F, 14, 0x1E},
      {"bits 4-7 set: low four bits and blink", textColor, 0x20, 0x1C, 0x20 + 12 + 128},
      {"255 is white with blink", textColor, 0x47, 255, 0x40 + 15 + 128},
      {"only three bits: yellow gives brown", background, 0x0F, 14, 0x6F},
      {"keeps blink and foreground", background, 0x8F, 3, 0xBF},
      {"black", background, 0x7F, 0, 0x0F},
      {"255 is light grey", background, 0x1F, 255, 0x7F},
      {"low video clears the intensity", low, 0x1F, 0, 0x17},
      {"low video on a dim colour", low, 0x17, 0, 0x17},
      {"high video sets the intensity", high, 0x17, 0, 0x1F},
      {"norm video restores normAttr", norm, 0xCE, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set directly, because the operations, norm video aside, change only part of the byte and the
    // result depends on what was there.
    textAttr = c.start;
    c.operation(c.argument);
    EXPECT_EQ(textAttr, c.result);
  }
}

// The blanks take the current attribute, background 2 with foreground 7: 2 * 16 + 7 = 39. The
// cursor starts away from the corner so that homing shows.
TEST_F(ScreenModel, ClearWindowBlanksOnlyTheWindowAndHomesTheCursor) {
  FillWithRowLetters();
  SetWindow(3, 2, 8, 4);
  MoveCursor(4, 3);
  SetTextBackground(2);
  ClearWindow();
  EXPECT_EQ(Row(1), "aaaaaaaaaaaaaaaaaaaa");
  for (int row = 2; row <= 4; ++row) {
    const char letter = static_cast<char>('a' + row - 1);
    EXPECT_EQ(Row(row), std::string(2, letter) + "      " + std::string(12, letter));
    EXPECT_EQ(Attrs(row), "7x2 39x6 7x12");
  }
  EXPECT_EQ(Row(5), "eeeeeeeeeeeeeeeeeeee");
  EXPECT_EQ(Cursor(), std::make_pair(3, 2));
}

// The window's 3,2 is screen 5,3, so only columns 5 to 8 are cleared, the cell under the cursor
// included, and the cursor stays put.
TEST_F(ScreenModel, ClearToLineEndStopsAtTheWindowsRightEdge) {
  FillWithRowLetters();
  SetWindow(3, 2, 8, 4);
  MoveCursor(3, 2);
  SetTextBackground(1);
  ClearToLineEnd();
  EXPECT_EQ(Row(3), "cccc    cccccccccccc");
  EXPECT_EQ(Attrs(3), "7x4 23x4 7x12");
  EXPECT_EQ(Row(2), "bbbbbbbbbbbbbbbbbbbb");
  EXPECT_EQ(Cursor(), std::make_pair(5, 3));
}

// Only columns 3 to 8 move, so each row keeps its own letter in the margins while the middle comes
// from a neighbour. On the bottom row deleting and inserting look the same, as no window row lies
// below to move.
TEST_F(ScreenModel, DeleteAndInsertLineAtTheWindowsTopAndBottomRows) {
  using Operation = void (*)();
  struct Case {
    const char* what;
    Operation operation;
    std::uint8_t row;  // in the window, rows 2 to 5 of the screen
    std::vector<std::string> screen;
    int blankRow;
  };
  const std::string a(20, 'a');
  const std::string f(20, 'f');
  // clang-format off
  const Case cases[] = {
      {"delete at the top", DeleteLine, 1,
       {a, "bbccccccbbbbbbbbbbbb", "ccddddddcccccccccccc", "ddeeeeeedddddddddddd",
        "ee      eeeeeeeeeeee", f},
       5},
      {"delete at the bottom", DeleteLine, 4,
       {a, "bbbbbbbbbbbbbbbbbbbb", "cccccccccccccccccccc", "dddddddddddddddddddd",
        "ee      eeeeeeeeeeee", f},
       5},
      {"insert at the top", InsertLine, 1,
       {a, "bb      bbbbbbbbbbbb", "ccbbbbbbcccccccccccc", "ddccccccdddddddddddd",
        "eeddddddeeeeeeeeeeee", f},
       2},
      {"insert at the bottom", InsertLine, 4,
       {a, "bbbbbbbbbbbbbbbbbbbb", "cccccccccccccccccccc", "dddddddddddddddddddd",
        "ee      eeeeeeeeeeee", f},
       5},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture object, so the screen, window and colours are reset by hand
    // before each.
    SetUp();
    FillWithRowLetters();
    SetWindow(3, 2, 8, 5);
    SetTextBackground(3);
    MoveCursor(2, c.row);
    c.operation();
    for (int row = 1; row <= 6; ++row) {
      EXPECT_EQ(Row(row), c.screen[static_cast<std::size_t>(row - 1)]) << "row " << row;
    }
    EXPECT_EQ(Attrs(c.blankRow), "7x2 55x6 7x12");
    // Neither operation moves the cursor: window column 2 is still screen column 4.
    EXPECT_EQ(Cursor(), std::make_pair(4, c.row + 1));
  }
}

}  // namespace
}  // namespace crt::testing
