// The CRT test menu's tests on the real terminal: cells, colours, cursor and timing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/program/program_test.h"

namespace program_tests {
namespace {

using CrtTestsTest = ProgramTest;

// Colour numbers as they sit in a cell's attribute: the text colour in the low four bits, the
// background shifted left by four, and 128 for blinking. White on blue is 15 | 1 << 4 = 31.
constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kBrown = 6, kLightGrey = 7, kLightGreen = 10,
              kWhite = 15;

// The CRT test menu's items and prompt, which the menu draws again over what a test left.
const std::vector<std::string> kCrtItems = {" 0: return",      " 1: screen test",      " 2: window test",
                                            " 3: scroll test", " 4: ascii characters", " 8: cursor test",
                                            " 9: sound test",  " select... "};

// Starts the program, opens the CRT test menu and runs one of its tests to its end.
void RunCrtTest(CrtTestsTest& test, const harness::Options& options, char item, int selectRow = 22) {
  test.Start(options);
  test.WaitForMainMenu();
  // The prompt's row depends on the screen's height: the calls here pass the height less three, so
  // 25 rows give the default 22, 40 give 37 and 50 give 47. A wrong row makes the wait for the
  // menu look in the wrong place.
  test.EnterMenu('1', selectRow);
  test.Press(std::string(1, item));
}

TEST_F(CrtTestsTest, ScreenTestNumbersRulerAndReport) {
  RunCrtTest(*this, Options(), '1');
  EXPECT_EQ(Row(2), "2");
  EXPECT_EQ(Row(3), "12345678901234567890123456789012345678901234567890123456789012345678901234567890");
  EXPECT_EQ(Row(4), "4");
  // The report's first line lies 15 rows above the bottom, 25 - 15 = 10, and is written behind the
  // row number already there.
  EXPECT_EQ(Row(10), "10 screen:  80 * 25   window: 0,0 .. 79,24");
  EXPECT_EQ(Row(11), "11 checkBreak= TRUE   checkEOF=FALSE   checkSnow=FALSE");
  EXPECT_EQ(Row(12), "12 directVideo=TRUE   textAttr=7   lastMode=3");
  EXPECT_EQ(Row(13), "13 cursorPos=  1 13   inputPiping=FALSE   outputPiping=FALSE");
  EXPECT_EQ(Row(14), "14");
  // Had the last number ended with a line feed on the bottom row, each of these numbers would
  // stand one row higher.
  for (int row : {23, 24, 25}) {
    EXPECT_EQ(Row(row), std::to_string(row)) << "no scroll\n" << Dump();
  }
}

TEST_F(CrtTestsTest, ScreenTestOnAWideTallScreen) {
  RunCrtTest(*this, Options(132, 50), '1', 47);
  EXPECT_EQ(Row(3), "12345678901234567890123456789012345678901234567890123456789012345678901234567890")
      << "the ruler covers columns 1 to 80\n"
      << Dump();
  // The same distance from the bottom as at 25 rows: 50 - 15 = 35, which puts the cursor line,
  // three rows further down, at 38.
  EXPECT_EQ(Row(35), "35 screen:  132 * 50   window: 0,0 .. 131,49");
  EXPECT_EQ(Row(38), "38 cursorPos=  1 38   inputPiping=FALSE   outputPiping=FALSE");
  EXPECT_EQ(Row(48), "48");
  EXPECT_EQ(Row(50), "50");
  EXPECT_EQ(Row(12), "12") << "rows above the report are numbered too";
}

TEST_F(CrtTestsTest, ScreenTestAtFifteenRowsStartsTheReportBehindTheEcho) {
  harness::Options options = Options();
  options.environment["KALVINOR_SCREEN"] = "80x15";
  RunCrtTest(*this, options, '1', 12);
  // The move to row 0 was ignored: the report began behind the echo of "1" on the prompt row,
  // and its last line end scrolled the whole screen up one row.
  EXPECT_EQ(Text(21, 11, 42), "   screen:  80 * 15   window: 0,0 .. 79,14") << Dump();
  // The prompt takes 11 columns, so the echo "1  <49>  " fills columns 12 to 20. Its code starts
  // at 15, and the report follows at column 21. Both stand on row 11 because the prompt's row 12
  // moved up by one.
  EXPECT_EQ(Text(15, 11, 6), "<49>  ");
  EXPECT_EQ(Row(15), "15");
}

TEST_F(CrtTestsTest, ScreenTestBelowFifteenRowsStopsWithRangeError) {
  harness::Options options = Options();
  options.environment["KALVINOR_SCREEN"] = "80x14";
  Start(options);
  WaitForMainMenu();
  EnterMenu('1', 11);
  // With 14 rows the report's row would be 14 - 15 = -1, outside the valid range. The program ends
  // instead of returning to the menu, so the key is typed and the exit awaited.
  session->Type("1");
  EXPECT_EQ(session->WaitExit(), harness::Exited(201));
  EXPECT_NE(session->Output().find("Runtime error 201 at "), std::string::npos);
}

TEST_F(CrtTestsTest, WindowTestColoursAndTexts) {
  RunCrtTest(*this, Options(), '2');
  const harness::Screen& screen = Screen();
  // The green frame, one cell wide, around the inner window.
  for (int row = 10; row <= 20; ++row) {
    // Columns 10 and 70 and rows 10 and 20 are the frame, which leaves columns 11 to 69 and rows
    // 11 to 19 for the inner window. The later checks count from that corner.
    EXPECT_EQ(screen.Cell(10, row).bg.pc, kGreen) << row;
    EXPECT_EQ(screen.Cell(70, row).bg.pc, kGreen) << row;
  }
  for (int column = 10; column <= 70; ++column) {
    EXPECT_EQ(screen.Cell(column, 10).bg.pc, kGreen) << column;
    EXPECT_EQ(screen.Cell(column, 20).bg.pc, kGreen) << column;
  }
  EXPECT_EQ(screen.Cell(9, 10).bg.pc, kBlack);
  // Inner row 1: "window" white on blue, the rest black (the closing report's text lies over it).
  for (int column = 11; column <= 16; ++column) {
    EXPECT_EQ(screen.Cell(column, 11).Attr(), kWhite | kBlue << 4) << column;
  }
  for (int column = 17; column <= 69; ++column) {
    EXPECT_EQ(screen.Cell(column, 11).bg.pc, kBlack) << column;
  }
  // Inner row 3: the empty cyan row that replaced "line3"; row 4: "line4" white on black.
  for (int column = 11; column <= 69; ++column) {
    EXPECT_EQ(screen.Cell(column, 13).bg.pc, kCyan) << column;
  }
  EXPECT_EQ(Text(11, 14, 6), "line4 ");
  EXPECT_EQ(screen.Cell(11, 14).Attr(), kWhite | kBlack << 4);
  // The cell just behind the five letters of "line4" keeps the blue background, so the black one
  // belongs to the written text alone.
  EXPECT_EQ(screen.Cell(16, 14).Attr(), kLightGrey | kBlue << 4);
  EXPECT_EQ(screen.Cell(11, 19).bg.pc, kBlue) << "the cyan bottom row dropped out again";
  // Inner row 5: the three intensities.
  EXPECT_EQ(Text(11, 15, 30), " LowVideo HighVideo NormVideo ");
  EXPECT_EQ(screen.Cell(12, 15).Attr(), kLightGrey | kCyan << 4);
  // HighVideo only adds 8 to the text colour, 7 to 15, and keeps the cyan background; NormVideo
  // below also puts the background back to black.
  EXPECT_EQ(screen.Cell(21, 15).Attr(), kWhite | kCyan << 4);
  EXPECT_EQ(screen.Cell(31, 15).Attr(), kLightGrey | kBlack << 4);
  // "blinktext at 40,24" at inner 40,6: screen column 50, row 16.
  EXPECT_EQ(Text(50, 16, 18), "blinktext at 40,24");
  EXPECT_EQ(screen.Cell(50, 16).Attr(), kLightGreen | 128);
  // The text has 18 characters and starts at column 50, so column 67 is its last blinking cell and
  // 68 the first one past it.
  EXPECT_TRUE(screen.Cell(67, 16).blink);
  EXPECT_FALSE(screen.Cell(68, 16).blink);
  // The closing report over the windows, in their colours.
  EXPECT_EQ(Text(1, 10, 42), "   screen:  80 * 25   window: 0,0 .. 79,24");
  // The value 10 is light green on black without the 128 that the blinking text carried.
  EXPECT_EQ(Text(1, 12, 46), "   directVideo=TRUE   textAttr=10   lastMode=3");
  EXPECT_EQ(Text(1, 13, 20), "   cursorPos=  1 13 ");
  EXPECT_EQ(screen.Cell(12, 12).bg.pc, kBlack) << "the report keeps the colours of line2's cells";
}

TEST_F(CrtTestsTest, ScrollTestScrollsOnlyTheInnerWindow) {
  Start();
  WaitForMainMenu();
  EnterMenu('1');
  const auto started = std::chrono::steady_clock::now();
  session->Type("3");
  ASSERT_TRUE(session->WaitForText("line 20")) << Dump();
  ASSERT_TRUE(session->WaitQuiet()) << Dump();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("scroll test took %.2f s\n", seconds);
  // Twenty pauses add up to 1.0 s; the bound leaves 50 ms of slack.
  EXPECT_GE(seconds, 0.95) << "twenty pauses of 50 ms";

  const harness::Screen& screen = Screen();
  EXPECT_EQ(Text(10, 10, 24), "scroll test (with delay)");
  EXPECT_EQ(screen.Cell(10, 10).Attr(), kBlue | kBrown << 4);
  for (int row = 10; row <= 24; ++row) {
    EXPECT_EQ(screen.Cell(10, row).bg.pc, kBrown) << row;
    EXPECT_EQ(screen.Cell(70, row).bg.pc, kBrown) << row;
  }
  // Inner rows 1 to 12 (screen rows 11 to 22) hold lines 9 to 20; the menu's items cover the
  // start of some of them.
  for (int innerRow = 1; innerRow <= 12; ++innerRow) {
    const int row = 10 + innerRow;
    char line[8];
    std::snprintf(line, sizeof line, "line %2d", innerRow + 8);
    // The eight menu items lie on rows 15 to 22, so rows 11 to 14 give a negative index and are
    // not covered. The last inner row checked, 22, gives index 7, the end of the list.
    const int itemIndex = row - 15;
    const int covered = itemIndex >= 0 ? static_cast<int>(kCrtItems[itemIndex].size()) : 0;
    const int first = std::max(11, covered + 1);
    if (first <= 17) {
      EXPECT_EQ(Text(first, row, 18 - first), std::string(line).substr(first - 11)) << "row " << row << "\n" << Dump();
    }
    EXPECT_EQ(screen.Cell(17, row).Attr(), kWhite | kRed << 4) << row;
    EXPECT_EQ(screen.Cell(40, row).bg.pc, kRed) << row;
  }
  EXPECT_EQ(Text(11, 23, 59), std::string(59, ' ')) << "the new bottom row is blank";
  EXPECT_EQ(screen.Cell(11, 23).Attr(), kWhite | kRed << 4);
  EXPECT_EQ(Text(71, 11, 10), std::string(10, ' ')) << "nothing outside the window moved";
}

// The character table's row r: 13 cells of six characters and a closing vertical line.
std::string TableRow(int r) {
  // Each row comes to 13 * 6 + 1 = 79 characters, the length of the rules above and below the
  // table.
  std::string row;
  for (int c = 0; c < 13; ++c) {
    const int code = r * 13 + c;
    row += '\xB3';
    char number[4];
    std::snprintf(number, sizeof number, "%3d", code);
    // Twenty rows of 13 make 260 cells for 256 codes, so the last four, 256 to 259, stay blank but
    // keep their width.
    if (code > 255) {
      row += "     ";
    } else if (code < 32) {
      // Control codes show only their number, since written as characters they could ring the bell
      // or move the cursor: 31 gives " 31  ", while 65 gives " 65 A".
      row += number;
      row += "  ";
    } else {
      row += number;
      row += ' ';
      row += static_cast<char>(code);
    }
  }
  row += '\xB3';
  return row;
}

TEST_F(CrtTestsTest, CharacterTableOnFortyRowsDoesNotScroll) {
  harness::Options options = Options(80, 40);
  RunCrtTest(*this, options, '4', 37);
  const std::string rule(79, '\xC4');
  EXPECT_EQ(Screen().RowCp437(5), rule) << Dump();
  for (int r = 0; r < 20; ++r) {
    EXPECT_EQ(Screen().RowCp437(6 + r), TableRow(r)) << "table row " << r << "\n" << Dump();
  }
  // Two rules and 20 table rows fill rows 5 to 26, and the last line end leaves the cursor on row
  // 27, well inside 40 rows.
  EXPECT_EQ(Screen().RowCp437(26), rule);
  EXPECT_EQ(Screen().Cell(79, 25).cp437, 0xB3);
  EXPECT_EQ(Screen().Cell(78, 25).cp437, ' ');
}

TEST_F(CrtTestsTest, CharacterTableOnTwentyFiveRowsScrollsTwice) {
  RunCrtTest(*this, Options(), '4');
  const std::string rule(79, '\xC4');
  EXPECT_EQ(Screen().RowCp437(3), rule) << Dump();
  // On 25 rows the table's 22 lines move up by two, from row 5 to row 3. Table rows 11 to 18 are
  // left out because the menu's items lie over screen rows 15 to 22.
  for (int r = 0; r <= 10; ++r) {
    EXPECT_EQ(Screen().RowCp437(4 + r), TableRow(r)) << "table row " << r;
  }
  EXPECT_EQ(Screen().RowCp437(23), TableRow(19));
  EXPECT_EQ(Screen().RowCp437(24), rule);
  EXPECT_EQ(Row(25), "");
}

TEST_F(CrtTestsTest, CursorTestPromptsEchoesAndBells) {
  Start();
  WaitForMainMenu();
  EnterMenu('1');
  const int bells = session->BellCount();
  const struct {
    const char* prompt;
    const char* key;
    const char* echo;
  } kSteps[] = {
      {"cursor is invisible,   press key ", "a", "a  <97>  "},
      {"cursor overwrite mode, press key ", "\x1bOP", ">> ;  <59>  "},
      {"cursor insert mode,    press key ", "c", "c  <99>  "},
  };
  session->Type("8");
  int step = 0;
  for (const auto& s : kSteps) {
    ++step;
    // Each prompt is 33 characters long, so the key's echo begins at column 34, where the cursor
    // is expected below.
    ASSERT_TRUE(session->WaitFor([&](const harness::Screen& screen) { return screen.Text(1, 22, 33) == s.prompt; }))
        << Dump();
    ASSERT_TRUE(session->WaitQuiet());
    EXPECT_EQ(session->BellCount(), bells + step);
    EXPECT_EQ(Screen().Cursor(), (harness::Position{34, 22}));
    // The cursor shows at all three steps, including the one whose prompt calls it invisible.
    EXPECT_TRUE(Screen().CursorVisible());
    session->Type(s.key);
    ASSERT_TRUE(session->WaitFor([&](const harness::Screen& screen) {
      // After the last key the menu's prompt overwrites the start of this row, and that also ends
      // the wait.
      return screen.Text(34, 22, static_cast<int>(std::string(s.echo).size())) == s.echo ||
             screen.Text(1, 22, 11) == " select... ";
    })) << Dump();
  }
  ASSERT_TRUE(session->WaitQuiet());
  // The menu's 11 characters replace "cursor inse". The 9 characters of "c  <99>  " cover all but
  // the end of F1's 12, which leaves the lone ">".
  EXPECT_EQ(Row(22), " select... rt mode,    press key c  <99>  >") << "F1's longer echo shows its tail\n" << Dump();
}

TEST_F(CrtTestsTest, SoundTestTakesAQuarterSecondAndWritesNothing) {
  Start();
  WaitForMainMenu();
  EnterMenu('1');
  // The cursor stands behind the echo while the tones play, and goes back to the prompt when the
  // menu draws itself again.
  session->Type("9");
  ASSERT_TRUE(session->WaitFor([](const harness::Screen& screen) {
    return screen.Cursor() == harness::Position{21, 22};
  })) << Dump();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(session->WaitFor([](const harness::Screen& screen) {
    return screen.Cursor() == harness::Position{12, 22};
  })) << Dump();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("sound test took %.2f s\n", seconds);
  // The clock starts only once the wait has noticed the cursor behind the echo, so slightly less
  // than the full 0.25 s can be measured.
  EXPECT_GE(seconds, 0.22) << "five pauses of 50 ms";
  EXPECT_EQ(Text(12, 22, 9), "9  <57>  ");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(14), "");
}

TEST_F(CrtTestsTest, RedirectedOutputTakesTheTestsTexts) {
  harness::Options options = Options();
  options.stdoutFile = work / "out.txt";
  Start(options);
  WaitForMainMenu();
  EnterMenu('1');
  Press("2");
  // The coloured areas and the console's report still show.
  EXPECT_EQ(Screen().Cell(10, 10).bg.pc, kGreen);
  EXPECT_EQ(Text(1, 13, 59), "   cursorPos=  1 13   inputPiping=FALSE   outputPiping=TRUE") << Dump();
  EXPECT_EQ(Text(11, 14, 5), "     ") << "line4 went to the file";
  Press("3");
  EXPECT_EQ(Screen().Cell(40, 12).bg.pc, kRed);
  Press("4");
  Press("8");
  // This key and the next two answer the cursor test's three prompts; the first "0" then leaves
  // the test menu and the second ends the program.
  Press("x");
  Press("y");
  Press("z");
  Press("0");
  session->Type("0");
  ASSERT_EQ(session->WaitExit(), harness::Exited(0));

  std::string expected = "1  <49>  2  <50>  ";
  expected +=
      "starting window test...window test\r\nwindowline2line3line4 LowVideo HighVideo NormVideo"
      "blinktext at 40,24 I am back";
  expected += "3  <51>  scroll test (with delay)\r\n";
  for (int i = 1; i <= 20; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "line %2d\r\n", i);
    expected += line;
  }
  expected += "4  <52>  ";
  const std::string rule = std::string(79, '\xC4') + "\r\n";
  expected += rule;
  for (int r = 0; r < 20; ++r) expected += TableRow(r) + "\r\n";
  expected += rule;
  expected += "8  <56>  ";
  // The carriage return and the bell reach the file as plain bytes; the letter after the bell is
  // the start of the key's echo.
  expected += "\rcursor is invisible,   press key \ax  <120>  ";
  expected += "\rcursor overwrite mode, press key \ay  <121>  ";
  expected += "\rcursor insert mode,    press key \az  <122>  ";
  expected += "0  <48>  0  <48>  ";
  EXPECT_EQ(ReadFile(work / "out.txt"), expected);
}

}  // namespace
}  // namespace program_tests
