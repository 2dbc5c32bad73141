// The coloured windows of the program's window test and scroll test on an 80 x 25 in-memory
// screen.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "crt_tests/crt_tests.h"
#include "platform/crt/crt_platform.h"
#include "tests/crt/program_scenes.h"
#include "tests/crt/scenes.h"
#include "tests/crt/small_screen.h"

namespace crt::testing {
namespace {

class FullScreen : public SmallScreen {
 protected:
  void SetUp() override {
    Resize(80, 25);
    // The tests move the cursor on after their last write to the screen, for a report that goes
    // elsewhere here: the cursor is checked where that write left it.
    SetOutputHooks(OutputHooks{{}, {[](void*) { cursorAfterWrite = Cursor(); }, nullptr}});
    BindToScreen(rt::StdOut);
    rt::OpenWrite(rt::StdOut);
    SkipPauses(true);
  }
  void TearDown() override {
    SkipPauses(false);
    rt::Close(rt::StdOut);
  }

  struct Model final : ScreenView {
    std::string Row(int row) const override { return SmallScreen::Row(row); }
    int Attr(int column, int row) const override { return Screen().at(column - 1, row - 1).attr; }
    bool BlanksShowOnlyBackground() const override { return false; }
  };

  inline static std::pair<int, int> cursorAfterWrite;
};

TEST_F(FullScreen, WindowTestsWindows) {
  RunScene(WindowTest);
  ExpectWindowScene(Model{});
  EXPECT_EQ(textAttr, 10);
  EXPECT_EQ(cursorAfterWrite, std::make_pair(11, 1));
}

TEST_F(FullScreen, ScrollTestsWindows) {
  RunScene(ScrollTest);
  ExpectScrollScene(Model{});
  EXPECT_EQ(textAttr, 79);
  EXPECT_EQ(cursorAfterWrite, std::make_pair(11, 23));
}

}  // namespace
}  // namespace crt::testing
