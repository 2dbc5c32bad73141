// The coloured windows of the window test and the scroll test on an 80 x 25 in-memory screen.
#include <gtest/gtest.h>

#include <string>

#include "tests/crt/scenes.h"
#include "tests/crt/small_screen.h"

namespace crt::testing {
namespace {

class FullScreen : public SmallScreen {
 protected:
  void SetUp() override { Resize(80, 25); }

  struct Model final : ScreenView {
    std::string Row(int row) const override { return SmallScreen::Row(row); }
    int Attr(int column, int row) const override { return Screen().at(column - 1, row - 1).attr; }
    bool BlanksShowOnlyBackground() const override { return false; }
  };
};

TEST_F(FullScreen, WindowTestsWindows) {
  WindowScene(Out);
  ExpectWindowScene(Model{});
  EXPECT_EQ(textAttr, 10);
  EXPECT_EQ(Cursor(), std::make_pair(11, 1));
}

TEST_F(FullScreen, ScrollTestsWindows) {
  ScrollScene(Out, [] {});
  ExpectScrollScene(Model{});
  EXPECT_EQ(textAttr, 79);
  EXPECT_EQ(Cursor(), std::make_pair(11, 23));
}

}  // namespace
}  // namespace crt::testing
