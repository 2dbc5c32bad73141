// The three menus on the real terminal: texts, rows, colours, keys and echoes.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/program/program_test.h"

namespace program_tests {
namespace {

// Palette indices, compared with the `pc` that a screen cell reports for its foreground or
// background.
constexpr int kMagenta = 5;
constexpr int kYellow = 14;
constexpr int kLightGrey = 7;
constexpr int kBlack = 0;

using MenusTest = ProgramTest;

// Every cell of a row in one background colour.
void ExpectRowBackground(const harness::Screen& screen, int row, int background) {
  // The fatal assertion ends just this helper, so a wrong row gives one dump instead of one per
  // column; the calling test goes on.
  for (int column = 1; column <= screen.Columns(); ++column) {
    ASSERT_EQ(screen.Cell(column, row).bg.pc, background) << "column " << column << "\n" << screen.Dump();
  }
}

TEST_F(MenusTest, MainMenuRowsAndColours) {
  Start();
  WaitForMainMenu();
  const harness::Screen& screen = Screen();
  ExpectRowBackground(screen, 1, kMagenta);
  // Row drops trailing blanks and Text keeps them, so a blank stretch is checked with Text. The
  // banner's first dash follows in column 10, whose colour is read below.
  EXPECT_EQ(Text(1, 1, 9), std::string(9, ' '));
  EXPECT_TRUE(Row(1).starts_with("         --- Kalvinor: 01/99 --- created with ")) << Dump();
  EXPECT_TRUE(std::regex_search(Row(1), std::regex("created with (g|clang)\\+\\+ [0-9]+\\.[0-9]+\\.[0-9]+ ---$")))
      << Row(1);
  EXPECT_EQ(screen.Cell(10, 1).fg.pc, kLightGrey);
  const struct {
    int row;
    const char* text;
  } kRows[] = {{2, ""},
               {3, ""},
               {4, " 0: quit"},
               {5, ""},
               {6, " 1: test CRT unit"},
               {7, ""},
               {8, " 2: test DOS unit"},
               {9, ""},
               {10, " select..."},
               {11, ""}};
  for (const auto& expected : kRows) {
    EXPECT_EQ(Row(expected.row), expected.text) << "row " << expected.row << "\n" << Dump();
  }
  EXPECT_EQ(screen.Cell(2, 4).fg.pc, kLightGrey);
  EXPECT_EQ(screen.Cell(2, 4).bg.pc, kBlack);
  // The prompt " select... " fills columns 1 to 11, so a key's echo starts in column 12.
  EXPECT_EQ(screen.Cursor(), (harness::Position{12, 10}));
}

struct TestMenuCase {
  char key;
  const char* header;
  // In screen order. The digit in the text is the key, not the index: the sixth item of the CRT
  // menu is chosen by 8.
  const char* items[7];
};

constexpr TestMenuCase kTestMenus[] = {
    {'1',
     "--- CRT-Test ---",
     {" 0: return", " 1: screen test", " 2: window test", " 3: scroll test", " 4: ascii characters", " 8: cursor test",
      " 9: sound test"}},
    {'2',
     "--- DOS-Test ---",
     {" 0: return", " 1: info test", " 2: environment test", " 3: file name test", " 4: file find test",
      " 5: execution test", " 6: interrupt test"}},
};

// The header on row 1 and the items from `firstItemRow`, on a screen of the given size.
void CheckTestMenu(MenusTest& test, const TestMenuCase& menu, int columns, int rows, int firstItemRow) {
  test.Start(test.Options(columns, rows));
  test.WaitForMainMenu();
  // The prompt comes right under the seven items: with the first on row 15 it is awaited on row
  // 22. EnterMenu returns after the output has gone quiet, so the rows read below are complete.
  test.EnterMenu(menu.key, firstItemRow + 7);
  const harness::Screen& screen = test.Screen();
  ExpectRowBackground(screen, 1, kMagenta);
  EXPECT_EQ(screen.Text(30, 1, 16), menu.header);
  EXPECT_EQ(screen.Cell(30, 1).fg.pc, kYellow);
  // Compares the whole row, so a rest of the main menu's banner behind the header would fail here.
  EXPECT_EQ(screen.RowText(1), std::string(29, ' ') + menu.header);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(screen.RowText(firstItemRow + i), menu.items[i]) << screen.Dump();
    EXPECT_EQ(screen.Cell(2, firstItemRow + i).fg.pc, kLightGrey);
  }
  EXPECT_EQ(screen.RowText(firstItemRow + 7), " select...");
  EXPECT_EQ(screen.Cursor(), (harness::Position{12, firstItemRow + 7}));
}

TEST_F(MenusTest, TestMenusOn80x25) {
  for (const TestMenuCase& menu : kTestMenus) {
    SCOPED_TRACE(menu.header);
    CheckTestMenu(*this, menu, 80, 25, 15);
  }
}

TEST_F(MenusTest, TestMenusOn132x50) {
  for (const TestMenuCase& menu : kTestMenus) {
    SCOPED_TRACE(menu.header);
    CheckTestMenu(*this, menu, 132, 50, 40);
  }
}

TEST_F(MenusTest, TestMenusOnTenRowsStartUnderTheHeader) {
  for (const TestMenuCase& menu : kTestMenus) {
    SCOPED_TRACE(menu.header);
    // The two sizes above put the first item at the row count less 10: 25 gives 15, 50 gives 40.
    // Ten rows would give 0, so the items are expected from row 2 and the prompt on row 9.
    CheckTestMenu(*this, menu, 80, 10, 2);
  }
}

TEST_F(MenusTest, EchoOfAKeyThatSelectsNothing) {
  Start();
  WaitForMainMenu();
  EnterMenu('1');
  Press("x");
  EXPECT_EQ(Row(22), " select... x  <120>");
  // An echo is the character, two blanks, its decimal code in angle brackets and two blanks: ten
  // columns for x.
  EXPECT_EQ(Text(12, 22, 10), "x  <120>  ");
  EXPECT_EQ(Screen().Cursor(), (harness::Position{12, 22})) << "the next pass waits behind the prompt";
}

TEST_F(MenusTest, ExtendedKeyEchoAndTheTailOfALongerOldEcho) {
  Start();
  WaitForMainMenu();
  EnterMenu('1');
  PressKey("Alt-F1");  // 0, then 104
  EXPECT_EQ(Text(12, 22, 13), ">> h  <104>  ") << Dump();
  // The old echo filled columns 12 to 24, with "4>" in columns 21 and 22. The new one, "7  <55>
  // ", is nine columns long and ends at column 20, so those two characters stay.
  Press("7");
  EXPECT_EQ(Row(22), " select... 7  <55>  4>") << Dump();
}

TEST_F(MenusTest, ExtendedKeyWithADigitsCodeActsAsThatDigit) {
  Start();
  WaitForMainMenu();
  // Key with an explicit wait instead of PressKey, because the answer to look for is the other
  // menu, not an echo.
  session->Key("Alt-n");  // 0, then 49: the digit 1
  ASSERT_TRUE(session->WaitForTextOnRow("--- CRT-Test ---", 1)) << Dump();
  ASSERT_TRUE(session->WaitQuiet());
  PressKey("Alt-b");  // 0, then 48: the digit 0
  ASSERT_TRUE(session->WaitForTextOnRow(" select... ", 10)) << Dump();
  session->Key("Alt-b");
  EXPECT_EQ(session->WaitExit(), harness::Exited(0));
  EXPECT_EQ(Row(10), " select... >> 0  <48>") << Dump();
}

TEST_F(MenusTest, EnterEchoesFromTheWindowsLeftEdge) {
  Start();
  WaitForMainMenu();
  EnterMenu('1');
  Press("x");
  // The carriage return takes the cursor to column 1, and the remaining "  <13>  " fills columns 1
  // to 8. The prompt covers 11 columns, and the echo of x starts behind it in column 12.
  PressKey("Enter");
  // Enter's echo went to column 1, where the next prompt covers it; the old echo stays intact.
  EXPECT_EQ(Row(22), " select... x  <120>") << Dump();
}

TEST_F(MenusTest, ZeroAndEscLeaveEveryMenu) {
  for (const char* leave : {"0", "\x1b"}) {
    SCOPED_TRACE(leave[0] == '0' ? "0" : "Esc");
    Start();
    WaitForMainMenu();
    for (char menu : {'1', '2'}) {
      EnterMenu(menu);
      session->Type(leave);
      // Both rows are checked: the item and the prompt on row 10 together show the main menu drawn
      // to its end, whereas the test menu's prompt was on row 22.
      ASSERT_TRUE(session->WaitFor([](const harness::Screen& screen) {
        return screen.RowText(4) == " 0: quit" && screen.Text(1, 10, 11) == " select... ";
      })) << Dump();
      ASSERT_TRUE(session->WaitQuiet());
    }
    session->Type(leave);
    EXPECT_EQ(session->WaitExit(), harness::Exited(0));
    EXPECT_EQ(Text(1, 10, 11), " select... ");
    // Esc, code 27, is shown as a left arrow. Text counts screen columns, so the arrow is one of
    // the three although it takes several bytes in the source.
    EXPECT_EQ(Text(12, 10, 3), leave[0] == '0' ? "0  " : "←  ") << Dump();
  }
}

TEST_F(MenusTest, DigitsWithoutAnItemSelectNothing) {
  Start();
  WaitForMainMenu();
  for (const char* key : {"3", "9", "a"}) {
    Press(key);
    EXPECT_EQ(Row(4), " 0: quit") << key;
  }
  EnterMenu('2');
  for (const char* key : {"7", "8", "9"}) {
    Press(key);
    EXPECT_EQ(Text(30, 1, 16), "--- DOS-Test ---") << key;
    // A test's heading would stand on row 3, as the FSplit heading does in the last test of this
    // file.
    EXPECT_EQ(Row(3), "") << "no test ran for " << key << "\n" << Dump();
  }
}

TEST_F(MenusTest, RedirectedOutputHoldsExactlyTheEchoes) {
  harness::Options options = Options();
  options.stdoutFile = work / "out.txt";
  // These keys would open and leave menus if standard input were read. The expected file below
  // holds no echo of them: the keys come from the terminal.
  WriteFile(work / "in.txt", "2\r1\r0\r");
  options.stdinFile = work / "in.txt";
  Start(options);
  WaitForMainMenu();
  EXPECT_EQ(Row(10), " select...") << "no echo on the screen";
  EnterMenu('1');
  Press("x");
  EXPECT_EQ(Row(22), " select...");
  Press("0");
  ASSERT_TRUE(session->WaitForTextOnRow(" 0: quit", 4)) << Dump();
  session->Type("0");
  EXPECT_EQ(session->WaitExit(), harness::Exited(0));
  // Four echoes for the four keys typed, including the two that change menus; menu texts and
  // cursor movements are not in the file.
  EXPECT_EQ(ReadFile(work / "out.txt"), "1  <49>  x  <120>  0  <48>  0  <48>  ");
}

TEST_F(MenusTest, TooFewRowsStopWithRangeErrorWhenATestMenuOpens) {
  harness::Options options = Options();
  options.environment["KALVINOR_SCREEN"] = "80x9";
  // WaitForMainMenu cannot serve here, since it expects the prompt on row 10.
  Start(options);
  // The prompt's line feed on the bottom row scrolled the screen: the prompt is on row 9.
  ASSERT_TRUE(session->WaitForTextOnRow(" select...", 9)) << Dump();
  ASSERT_TRUE(session->WaitQuiet());
  session->Type("1");
  EXPECT_EQ(session->WaitExit(), harness::Exited(201));
  EXPECT_TRUE(Row(1).find("--- CRT-Test ---") != std::string::npos) << Dump();
  // Searched in the raw output rather than on the screen; the pattern accepts more than one
  // carriage return before the line feed.
  EXPECT_TRUE(std::regex_search(session->Output(), std::regex("Runtime error 201 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r+\n")))
      << Dump();
  EXPECT_EQ(session->TerminalModes(), session->InitialTerminalModes());
}

TEST_F(MenusTest, OneEventsRoadThroughTheDosMenu) {
  Start();
  WaitForMainMenu();
  EnterMenu('2');
  EXPECT_EQ(Row(3), "");
  Press("3");
  EXPECT_EQ(Row(3), "--- FSplit test---") << Dump();
  EXPECT_EQ(Text(30, 1, 16), "--- DOS-Test ---");
  EXPECT_TRUE(Row(15).starts_with(" 0: return")) << Dump();
  EXPECT_EQ(Row(22), " select...") << "the echo of 3 was cleared with the screen";
  session->Type("0");
  ASSERT_TRUE(session->WaitFor([](const harness::Screen& screen) {
    // Row 3 held the test's heading, so its being empty shows that the main menu cleared the
    // screen first.
    return screen.RowText(4) == " 0: quit" && screen.RowText(3).empty();
  })) << Dump();
  ASSERT_TRUE(session->WaitQuiet());
  session->Type("0");
  EXPECT_EQ(session->WaitExit(), harness::Exited(0));
}

}  // namespace
}  // namespace program_tests
