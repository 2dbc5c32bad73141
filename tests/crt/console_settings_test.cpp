// The console's set-up from the settings and the terminal's clues.
#include <gtest/gtest.h>

#include <climits>

#include "platform/crt/console/settings.h"
#include "platform/machine/screen_size.h"

namespace crt::console {
namespace {

// Checks how ResolveSetup turns the settings and the terminal's clues, gathered in HostFacts, into
// a screen size and colour depth or an error message. A table pairs facts with the expected result
// and one loop runs through it; facts that a row leaves out keep their defaults, so a row shows
// just what it is about. Further tests cover DepthIsOpen, which tells whether the colour depth is
// still undecided, the refusal of malformed settings, and the clamping of a screen side.
struct Case {
  const char* name;
  HostFacts facts;
  int columns;
  int rows;
  ColorDepth depth;
};

// Rows with several clues fix their order: a colour setting beats NO_COLOR, which beats COLORTERM,
// and a screen setting beats the terminal's size. With no clue the result is 80x25 in 16 colours.
// Terminfo's 88 colours also give 16, as they fall short of 256. The designated initializers must
// follow the order in which HostFacts declares its fields.
const Case kCases[] = {
    {"the terminal's size", {.terminal = {132, 43}}, 132, 43, ColorDepth::k16},
    {"no size told", {.terminal = {0, 0}}, 80, 25, ColorDepth::k16},
    {"a terminal beyond what the BIOS holds", {.terminal = {300, 260}}, 256, 256, ColorDepth::k16},
    {"the screen setting wins", {.screenSetting = "80x50", .terminal = {200, 60}}, 80, 50, ColorDepth::k16},
    {"upper-case X", {.screenSetting = "40X25"}, 40, 25, ColorDepth::k16},
    {"the largest screen", {.screenSetting = "256x256"}, 256, 256, ColorDepth::k16},
    {"COLORTERM truecolor", {.colorterm = "truecolor", .terminfoColors = 8}, 80, 25, ColorDepth::kTrueColor},
    {"COLORTERM 24bit", {.colorterm = "24bit"}, 80, 25, ColorDepth::kTrueColor},
    {"terminfo 256", {.colorterm = "yes", .terminfoColors = 256}, 80, 25, ColorDepth::k256},
    {"terminfo 88", {.terminfoColors = 88}, 80, 25, ColorDepth::k16},
    {"terminfo RGB", {.terminfoColors = 256, .terminfoDirectColor = true}, 80, 25, ColorDepth::kTrueColor},
    {"the terminal confirms 24-bit colour",
     {.terminfoColors = 256, .terminalDirectColor = true},
     80,
     25,
     ColorDepth::kTrueColor},
    {"the terminal echoes a 256-colour index",
     {.terminfoColors = 8, .terminalIndexedColor = true},
     80,
     25,
     ColorDepth::k256},
    {"the setting over what the terminal says",
     {.colorSetting = "256", .terminalDirectColor = true},
     80,
     25,
     ColorDepth::k256},
    {"NO_COLOR", {.colorterm = "truecolor", .noColor = "1"}, 80, 25, ColorDepth::kNone},
    {"NO_COLOR empty", {.colorterm = "truecolor", .noColor = ""}, 80, 25, ColorDepth::kTrueColor},
    {"the colour setting wins",
     {.colorSetting = "256", .colorterm = "truecolor", .noColor = "1"},
     80,
     25,
     ColorDepth::k256},
    {"colour setting none", {.colorSetting = "none", .terminfoColors = 256}, 80, 25, ColorDepth::kNone},
    {"colour setting truecolor", {.colorSetting = "truecolor"}, 80, 25, ColorDepth::kTrueColor},
    {"colour setting 16", {.colorSetting = "16", .colorterm = "truecolor"}, 80, 25, ColorDepth::k16},
};

TEST(ClampScreenSide, KeepsASideWithinOneTo256) {
  // Values on both sides of each bound: 0 becomes 1 and 257 becomes 256, while 1 and 256 stay. The
  // extremes of int must clamp without overflowing.
  const std::pair<int, int> rows[] = {{INT_MIN, 1}, {-1, 1},    {0, 1},     {1, 1},        {80, 80},
                                      {255, 255},   {256, 256}, {257, 256}, {INT_MAX, 256}};
  for (const auto& [side, clamped] : rows) EXPECT_EQ(machine::ClampScreenSide(side), clamped) << side;
}

TEST(ConsoleSettings, SizeAndDepthComeFromSettingsThenClues) {
  for (const Case& c : kCases) {
    const SetupOrError result = ResolveSetup(c.facts);
    // Stops the test here, as the lines below dereference the setup; a mere mismatch lets the
    // remaining rows run.
    ASSERT_TRUE(result.setup) << c.name << ": " << result.error;
    EXPECT_EQ(result.setup->screen.columns, c.columns) << c.name;
    EXPECT_EQ(result.setup->screen.rows, c.rows) << c.name;
    EXPECT_EQ(result.setup->depth, c.depth) << c.name;
  }
}

// The terminal is asked about colours only while nothing else has decided.
TEST(ConsoleSettings, TheDepthIsOpenOnlyWhileNoSettingOrClueDecides) {
  // Even 256 colours from terminfo leave the question open, because the terminal may still confirm
  // 24-bit colour, which wins in the table above.
  EXPECT_TRUE(DepthIsOpen({.terminfoColors = 256}));
  EXPECT_TRUE(DepthIsOpen({.colorterm = "yes"}));
  EXPECT_FALSE(DepthIsOpen({.colorSetting = "16"}));
  EXPECT_FALSE(DepthIsOpen({.colorterm = "truecolor"}));
  EXPECT_FALSE(DepthIsOpen({.noColor = "1"}));
  EXPECT_FALSE(DepthIsOpen({.terminfoDirectColor = true}));
}

TEST(ConsoleSettings, AWrongSettingIsNamedInTheMessage) {
  // Missing sides, sides outside 1 to 256, and stray characters before, between or after the
  // numbers. A setting out of range is refused, not clamped: "257x25" is an error, whereas a
  // terminal 300 columns wide is cut to 256.
  for (const char* screen :
       {"80", "80x", "x25", "0x25", "80x0", "257x25", "80x257", "80x25x", " 80x25", "-80x25", "80*25", "8a0x25"}) {
    const SetupOrError result = ResolveSetup({.screenSetting = screen});
    EXPECT_FALSE(result.setup) << '"' << screen << '"';
    EXPECT_NE(result.error.find("KALVINOR_SCREEN="), std::string::npos) << result.error;
  }
  // The match is exact and case-sensitive, unlike the X in a screen size; "24bit" counts in
  // COLORTERM but not here.
  for (const char* color : {"24bit", "TrueColor", "8", "mono"}) {
    const SetupOrError result = ResolveSetup({.colorSetting = color});
    EXPECT_FALSE(result.setup) << '"' << color << '"';
    EXPECT_NE(result.error.find("expected truecolor, 256, 16 or none"), std::string::npos) << result.error;
  }
}

// An empty setting is a cleared one: the terminal decides, as without it.
TEST(ConsoleSettings, AnEmptySettingCountsAsUnset) {
  // Values other than the 80x25 and 16 colours of an empty HostFacts, so the result shows that the
  // terminal's clues were used.
  const SetupOrError result =
      ResolveSetup({.screenSetting = "", .colorSetting = "", .terminfoColors = 256, .terminal = {100, 30}});
  ASSERT_TRUE(result.setup) << result.error;
  EXPECT_EQ(result.setup->screen.columns, 100);
  EXPECT_EQ(result.setup->screen.rows, 30);
  EXPECT_EQ(result.setup->depth, ColorDepth::k256);
  EXPECT_TRUE(DepthIsOpen({.colorSetting = "", .terminfoColors = 256}));
}

}  // namespace
}  // namespace crt::console
