// Write statements of the run-time library on the facility's channels: the text of a statement
// reaches the screen when the statement ends, so what it computes sees the cursor from before it.
#include <gtest/gtest.h>

#include "platform/runtime/host_hooks.h"
#include "platform/runtime/text_channel.h"
#include "platform/runtime/write.h"
#include "tests/crt/small_screen.h"

namespace crt::testing {
namespace {

class Statements : public SmallScreen {
 protected:
  void SetUp() override {
    SmallScreen::SetUp();
    rt::HostHooks hooks;
    hooks.consoleDevice = &ConsoleDeviceOpener();
    rt::SetHostHooks(hooks);
    rt::Bind(consoleOut_, "CON");
    rt::OpenWrite(consoleOut_);
    rt::BindTo(screenOut_, ScreenChannelOpener());
    rt::OpenWrite(screenOut_);
    ASSERT_EQ(rt::LastIoResult(), 0);
  }
  void TearDown() override {
    rt::Close(consoleOut_);
    rt::Close(screenOut_);
  }

  rt::TextChannel consoleOut_;
  rt::TextChannel screenOut_;
};

TEST_F(Statements, CursorValuesInsideAStatementAreFromBeforeIt) {
  SetWindow(3, 2, 20, 6);
  MoveCursor(1, 3);
  rt::Write(consoleOut_, "pos=", rt::Width(CursorColumn(), 3), rt::Width(CursorRow(), 3));
  EXPECT_EQ(Row(4), "  pos=  1  3        ");
  rt::WriteLn(screenOut_, "at", rt::Width(CursorColumn(), 3));
  EXPECT_EQ(Row(4), "  pos=  1  3at 11   ");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 4);
}

TEST_F(Statements, EachStatementReachesTheScreenWhenItEnds) {
  rt::PutText(screenOut_, "abc");
  EXPECT_EQ(Row(1), std::string(20, ' '));
  rt::EndStatement(screenOut_);
  EXPECT_EQ(Row(1).substr(0, 3), "abc");
  EXPECT_EQ(updates, 1);
}

}  // namespace
}  // namespace crt::testing
