// The terminfo entry: each kind of capability by name, and what an entry lacks.
#include "platform/host/terminfo.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(TerminfoEntry, GivesNumbersFlagsAndStringsByNameAndNothingForWhatTheEntryLacks) {
  const TerminfoEntry xterm = TerminfoEntry::Load("xterm-256color");
  ASSERT_TRUE(xterm.found());
  EXPECT_EQ(xterm.Number("colors"), 256);
  EXPECT_TRUE(xterm.Flag("bce"));
  EXPECT_EQ(xterm.String("kf1"), "\033OP");
  EXPECT_EQ(xterm.String("kUP5"), "\033[1;5A");  // an extended capability

  const TerminfoEntry dumb = TerminfoEntry::Load("dumb");
  ASSERT_TRUE(dumb.found());
  EXPECT_EQ(dumb.Number("colors"), -1);
  EXPECT_FALSE(dumb.Flag("bce"));
  EXPECT_EQ(dumb.String("kf1"), std::nullopt);
  EXPECT_EQ(dumb.String("colors"), std::nullopt);  // a number, not a string

  for (const char* missing : {static_cast<const char*>(nullptr), "no-such-terminal-here"}) {
    const TerminfoEntry none = TerminfoEntry::Load(missing);
    EXPECT_FALSE(none.found());
    EXPECT_EQ(none.Number("colors"), -1);
    EXPECT_EQ(none.String("kf1"), std::nullopt);
  }
}

}  // namespace
}  // namespace host
