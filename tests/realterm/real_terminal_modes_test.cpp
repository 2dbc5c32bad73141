// The terminal is left as it was found, on the menus' way out and on Ctrl-C: the modes that the
// program changes while it runs (the kitty keyboard protocol's flags, "meta sends escape",
// modifyOtherKeys, synchronized output) read back the same before and after, as far as each
// terminal answers for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/screen.h"
#include "tests/realterm/program_in_terminal.h"
#include "tests/support/temp_dir.h"

namespace realterm {
namespace {

constexpr harness::Duration kStartLimit(30'000 * harness::kSlowdown);
constexpr harness::Duration kExitLimit(10'000 * harness::kSlowdown);
constexpr int kMainPromptRow = 10;

class RealTerminalModesTest : public testing::TestWithParam<EmulatorInfo> {
 protected:
  void SetUp() override {
    display_.emplace(work_.path() / "display.log");
    Environment environment = With(TerminalEnvironment(work_.path()), "KALVINOR_SPEAKER", "off");
    program_.emplace(*display_, GetParam().id, KALVINOR_PROGRAM_PATH, StandardOutput::kTerminal, environment,
                     work_.path());
  }

  // Until the main menu of the run that has `ends` runs before it waits for a key.
  bool WaitForMenu(std::size_t ends) {
    return WaitUntil(
        [&] {
          if (program_->Exits().size() != ends || !program_->NextRunStarted()) return false;
          harness::Screen screen(kColumns, kRows);
          screen.Feed(program_->Output());
          return screen.RowText(kMainPromptRow).starts_with(" select...");  // trailing blank dropped
        },
        kStartLimit);
  }

  // The screen and the answers so far, for failure messages.
  std::string Dump() {
    harness::Screen screen(kColumns, kRows);
    screen.Feed(program_->Output());
    std::string out = screen.Dump();
    for (const std::string& line : program_->Modes()) out += "answers: " + line + "\n";
    return out + program_->Window().Log();
  }

  // Until the runs have ended, after a key: the tap writes the modes after a run before it exits,
  // and the shell writes the run's exit code after that.
  bool WaitForEnds(std::size_t ends) {
    return program_->Window().AwaitKeys(
        [&] { return program_->Modes().size() >= 2 * ends && program_->Exits().size() >= ends; }, kExitLimit);
  }

  test_support::TempDir work_{"km"};
  std::optional<VirtualDisplay> display_;
  std::optional<ProgramInTerminal> program_;
};

TEST_P(RealTerminalModesTest, TheTerminalsModesAreAsFoundAfterEveryWayOut) {
  ASSERT_TRUE(WaitForMenu(0)) << Dump();
  program_->Window().Press("0");
  ASSERT_TRUE(WaitForEnds(1));
  ASSERT_TRUE(WaitForMenu(1));
  program_->LastRun();
  program_->Window().Press("ctrl+c");
  ASSERT_TRUE(WaitForEnds(2));
  EXPECT_EQ(program_->Exits(), (std::vector<int>{0, 255}));

  const std::vector<std::string> modes = program_->Modes();
  ASSERT_EQ(modes.size(), 4u);
  EXPECT_NE(modes[0], "") << "the terminal answered nothing";
  EXPECT_EQ(modes[1], modes[0]) << "after the menus' way out";
  EXPECT_EQ(modes[3], modes[2]) << "after Ctrl-C";
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalModesTest, testing::ValuesIn(kEmulators),
                         [](const testing::TestParamInfo<EmulatorInfo>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace realterm
