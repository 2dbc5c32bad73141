// The best colours that each real terminal shows, under its default settings and with no setting
// of the program's: the main menu's header is magenta #AA00AA and the scroll test's outer window
// brown #AA5500 where the terminal shows 24-bit colour, their nearest of 256 colours where it keeps
// those; read from screenshots of the terminal's window.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/realterm/program_in_terminal.h"
#include "tests/support/temp_dir.h"

namespace realterm {
namespace {

constexpr harness::Duration kShowLimit(30'000 * harness::kSlowdown);
constexpr harness::Duration kDrawLimit(10'000 * harness::kSlowdown);

constexpr int kMagenta = 5;
constexpr int kBrown = 6;
// A cell of the header row left of the banner, and one of the scroll test's outer window: on its
// first row, right of its title, above what the menu writes over it.
constexpr int kHeaderColumn = 5;
constexpr int kOuterWindowColumn = 52;
constexpr int kOuterWindowRow = 10;

class RealTerminalColoursTest : public testing::TestWithParam<EmulatorInfo> {
 protected:
  void SetUp() override {
    display_.emplace(work_.path() / "display.log");
    program_.emplace(*display_, GetParam().id, KALVINOR_PROGRAM_PATH, StandardOutput::kRedirected,
                     TerminalEnvironment(work_.path()), work_.path());
  }

  // What the terminal shows of a PC colour: the VGA colour where it shows 24-bit colour, else the
  // nearest of xterm's 256 colours (#AF00AF, #AF5F00), which the program sends where the terminal
  // echoes a 24-bit colour as one of them.
  static harness::Rgb Shown(int pcColour) {
    constexpr int kXtermMagenta = 127;
    constexpr int kXtermBrown = 130;
    if (GetParam().directColour) return harness::kVgaPalette[pcColour];
    return harness::XtermIndexRgb(pcColour == kMagenta ? kXtermMagenta : kXtermBrown);
  }

  // Takes screenshots until the cell shows the colour; the colour it showed last otherwise.
  harness::Rgb WaitForCell(int column, int row, harness::Rgb wanted, harness::Duration limit) {
    harness::Rgb seen{};
    WaitUntil(
        [&] {
          const std::optional<Screenshot> shot = program_->Window().Take();
          if (!shot) return false;
          if (!grid_) grid_ = shot->GridFromFirstRow(kColumns, kRows);
          if (!grid_) return false;
          seen = shot->CellBackground(*grid_, column, row);
          return seen == wanted;
        },
        limit);
    return seen;
  }

  test_support::TempDir work_{"kc"};
  std::optional<VirtualDisplay> display_;
  std::optional<ProgramInTerminal> program_;
  std::optional<Screenshot::Grid> grid_;  // found from the main menu's header row
};

TEST_P(RealTerminalColoursTest, TheMenuHeaderAndTheScrollTestShowTheVgaColours) {
  const harness::Rgb magenta = Shown(kMagenta);
  EXPECT_EQ(HexColour(WaitForCell(kHeaderColumn, 1, magenta, kShowLimit)), HexColour(magenta))
      << program_->Window().Log();
  ASSERT_TRUE(grid_) << "no header row in the window";

  program_->Window().Press("1");
  program_->Window().Press("3");
  ASSERT_TRUE(
      program_->Window().AwaitKeys([&] { return program_->Output().find("line 20") != std::string::npos; }, kDrawLimit))
      << program_->Output();
  const harness::Rgb brown = Shown(kBrown);
  EXPECT_EQ(HexColour(WaitForCell(kOuterWindowColumn, kOuterWindowRow, brown, kDrawLimit)), HexColour(brown));
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalColoursTest, testing::ValuesIn(kEmulators),
                         [](const testing::TestParamInfo<EmulatorInfo>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace realterm
