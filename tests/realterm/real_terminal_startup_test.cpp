// Nothing of the start-up queries shows in a real terminal: the window, photographed on a cleared
// screen with the cursor hidden before the program starts and again as soon as the queries have
// reached the terminal (before the program's first frame, which would draw over anything they
// left), shows the same pixels. A terminal that prints what it does not parse of a query (a DCS
// body, the last byte of a mode query) shows it there.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

#include "harness/screen.h"
#include "tests/realterm/program_in_terminal.h"
#include "tests/support/temp_dir.h"

namespace realterm {
namespace {

constexpr harness::Duration kStartLimit(30'000 * harness::kSlowdown);
constexpr int kMainPromptRow = 10;

// The smallest box around the pixels where two pictures of one window differ; empty when none do.
struct Box {
  int left = 0;
  int top = 0;
  int right = -1;  // inclusive
  int bottom = -1;
};

Box Differing(const Screenshot& before, const Screenshot& after) {
  Box box{before.Width(), before.Height(), -1, -1};
  for (int y = 0; y < before.Height(); ++y) {
    for (int x = 0; x < before.Width(); ++x) {
      if (before.At(x, y) == after.At(x, y)) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
    }
  }
  return box;
}

class RealTerminalStartupTest : public testing::TestWithParam<EmulatorInfo> {
 protected:
  void SetUp() override {
    display_.emplace(work_.path() / "display.log");
    std::ofstream(work_.path() / "hold");
    Environment environment = With(TerminalEnvironment(work_.path()), "KALVINOR_SPEAKER", "off");
    program_.emplace(*display_, GetParam().id, KALVINOR_PROGRAM_PATH, StandardOutput::kTerminal, environment,
                     work_.path());
  }

  // The window once the run has stopped there and the terminal has drawn what it took: two
  // pictures in a row agree.
  std::optional<Screenshot> TakeAt(const std::string& stop) {
    if (!WaitUntil([&] { return program_->StoppedAt(stop); }, kStartLimit)) return std::nullopt;
    std::optional<Screenshot> last;
    std::optional<Screenshot> shot;
    const bool settled = WaitUntil(
        [&] {
          last = std::move(shot);
          shot = program_->Window().Take();
          return last && shot && last->Width() == shot->Width() && last->Height() == shot->Height() &&
                 Differing(*last, *shot).right < 0;
        },
        kStartLimit);
    return settled ? shot : std::nullopt;
  }

  test_support::TempDir work_{"ks"};
  std::optional<VirtualDisplay> display_;
  std::optional<ProgramInTerminal> program_;
};

TEST_P(RealTerminalStartupTest, NothingOfTheQueriesShows) {
  const std::optional<Screenshot> cleared = TakeAt("start");
  ASSERT_TRUE(cleared) << program_->Window().Log();
  program_->GoOn("start");
  const std::optional<Screenshot> queried = TakeAt("queries");
  ASSERT_TRUE(queried) << program_->Window().Log();
  program_->GoOn("queries");
  ASSERT_EQ(queried->Width(), cleared->Width());
  ASSERT_EQ(queried->Height(), cleared->Height());

  // The cursor is hidden in both: any pixel that differs is something that the queries left.
  const Box box = Differing(*cleared, *queried);
  EXPECT_LT(box.right, box.left) << "pixels differ from (" << box.left << ", " << box.top << ") to (" << box.right
                                 << ", " << box.bottom << "), cells of " << cleared->Width() / kColumns << " × "
                                 << cleared->Height() / kRows << " pixels";

  // And the program goes on to its menu.
  EXPECT_TRUE(WaitUntil(
      [&] {
        harness::Screen screen(kColumns, kRows);
        screen.Feed(program_->Output());
        return screen.RowText(kMainPromptRow).starts_with(" select...");
      },
      kStartLimit));
  program_->LastRun();
  program_->Window().Press("ctrl+c");
  EXPECT_TRUE(program_->Window().AwaitKeys([&] { return !program_->Exits().empty(); }, kStartLimit));
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalStartupTest, testing::ValuesIn(kEmulators),
                         [](const testing::TestParamInfo<EmulatorInfo>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace realterm
