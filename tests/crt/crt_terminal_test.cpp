// The facility on a real terminal: the scene driver runs in a pseudo-terminal, and the screen is
// read back through a terminal emulator, cell by cell.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "harness/harness.h"
#include "tests/crt/scenes.h"

namespace crt::testing {
namespace {

class Terminal final : public ScreenView {
 public:
  explicit Terminal(const harness::Screen& screen) : screen_(screen) {}
  std::string Row(int row) const override {
    std::string text = screen_.RowCp437(row);
    text.resize(static_cast<std::size_t>(screen_.Columns()), ' ');
    return text;
  }
  int Attr(int column, int row) const override {
    const harness::Cell cell = screen_.Cell(column, row);
    if (cell.ch != U' ') return cell.Attr();
    return cell.bg.pc < 0 ? -1 : cell.bg.pc << 4;
  }
  bool BlanksShowOnlyBackground() const override { return true; }

 private:
  const harness::Screen& screen_;
};

harness::Options Scene(const char* name) {
  harness::Options options;
  options.program = CRT_SCENE_DRIVER;
  options.arguments = {name};
  return options;
}

// A key ends the driver, which leaves the screen as it was and exits with 0.
void EndScene(harness::Session& session) {
  session.Key("Enter");
  EXPECT_EQ(session.WaitExit(), harness::Exited(0));
}

TEST(CrtTerminal, WindowSceneShowsItsColoursAndBlink) {
  harness::Session session(Scene("window"));
  ASSERT_TRUE(session.WaitForText(" I am back")) << session.Dump();
  ASSERT_TRUE(session.WaitQuiet());
  const harness::Screen& screen = session.Screen();
  ExpectWindowScene(Terminal(screen));
  EXPECT_TRUE(screen.Cell(50, 16).blink);
  EXPECT_TRUE(screen.Cell(67, 16).blink);
  EXPECT_FALSE(screen.Cell(49, 16).blink);
  EXPECT_FALSE(screen.Cell(68, 16).blink);
  // Where the test leaves the cursor: at the start of its closing report's row.
  EXPECT_EQ(screen.Cursor(), (harness::Position{1, 10}));
  EndScene(session);
}

TEST(CrtTerminal, ScrollSceneScrollsOnlyTheInnerWindow) {
  harness::Session session(Scene("scroll"));
  ASSERT_TRUE(session.WaitForText("line 20")) << session.Dump();
  ASSERT_TRUE(session.WaitQuiet());
  ExpectScrollScene(Terminal(session.Screen()));
  // Where the test leaves the cursor: where the screen test's ruler began, before the windows.
  EXPECT_EQ(session.Screen().Cursor(), (harness::Position{1, 3}));
  EndScene(session);
}

TEST(CrtTerminal, EveryCodeThroughTheConsoleShowsItsGlyph) {
  harness::Session session(Scene("glyphs"));
  ASSERT_TRUE(session.WaitFor([](const harness::Screen& s) { return s.Cell(2, 11).ch == U'e'; })) << session.Dump();
  ASSERT_TRUE(session.WaitQuiet());
  const harness::Screen& screen = session.Screen();
  const Terminal view(screen);
  for (int code = 0; code < 256; ++code) {
    if (code == 7 || code == 8 || code == 10 || code == 13) continue;
    const int column = 1 + code % 32;
    const int row = 1 + code / 32;
    // Code 0 shows as a blank, as on the PC; 255 is the no-break space.
    const bool blank = code == 0;
    const bool showsBackgroundOnly = blank || code == 32;
    EXPECT_EQ(screen.Cell(column, row).cp437, blank ? ' ' : code) << "code " << code;
    EXPECT_EQ(view.Attr(column, row), showsBackgroundOnly ? 0 : 7) << "code " << code;
  }
  // Bell, backspace, carriage return and line feed act: "ab", back over b with c, "d" at the
  // row's start, "e" a row down.
  EXPECT_EQ(screen.Text(1, 10, 6), "d   ac");
  EXPECT_EQ(screen.Text(1, 11, 3), " e ");
  EXPECT_EQ(screen.Cursor(), (harness::Position{3, 11}));
  EXPECT_EQ(session.BellCount(), 1);
  EndScene(session);
}

TEST(CrtTerminal, RowNumbersEndOnTheLastRowWithoutScrolling) {
  harness::Session session(Scene("rows"));
  ASSERT_TRUE(session.WaitForTextOnRow("25", 25)) << session.Dump();
  ASSERT_TRUE(session.WaitQuiet());
  const harness::Screen& screen = session.Screen();
  EXPECT_EQ(screen.RowText(1), "");
  EXPECT_EQ(screen.RowText(2), "2");
  EXPECT_EQ(screen.RowText(3), "12345678901234567890123456789012345678901234567890123456789012345678901234567890");
  EXPECT_EQ(screen.RowText(24), "24");
  EXPECT_EQ(screen.Text(1, 25, 3), "25 ");
  // The console device kept the painted colours of the bottom row.
  ExpectAttrs(Terminal(screen), 25, "94x80");
  EXPECT_EQ(screen.Cursor(), (harness::Position{1, 4}));
  EndScene(session);
}

}  // namespace
}  // namespace crt::testing
