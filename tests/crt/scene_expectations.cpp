/*
 * Checks a finished 80 x 25 screen row by row: slices of text are compared directly, colours as
 * runs. An expected run string is expanded to one attribute per cell, adjusted to what the view
 * can show, and folded back into runs next to the cells read from the screen. Both scene checks
 * send their colours through ExpectAttrs, so the in-memory screen and a terminal share one set of
 * expectations.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/crt/scenes.h"

namespace crt::testing {
namespace {

constexpr int kBackgroundBits = 0x70;

// The number stops at the 'x', which goes into times, and the loop ends when the text runs out.
// "7x9 39x61 7x10" thus gives 9 + 61 + 10 = 80 entries.
std::vector<int> ParseRuns(std::string_view runs) {
  std::vector<int> attrs;
  std::istringstream in{std::string(runs)};
  int attr = 0;
  char times = 0;
  std::size_t count = 0;
  while (in >> attr >> times >> count) attrs.insert(attrs.end(), count, attr);
  return attrs;
}

}  // namespace

// Each run is as long as it can be, so equal neighbours merge: 7, 7, 32 gives "7x2 32x1", and no
// cells give an empty string.
std::string AttrRuns(const std::vector<int>& attrs) {
  std::string runs;
  for (std::size_t start = 0; start < attrs.size();) {
    std::size_t end = start;
    while (end < attrs.size() && attrs[end] == attrs[start]) ++end;
    if (!runs.empty()) runs += ' ';
    runs += std::to_string(attrs[start]) + "x" + std::to_string(end - start);
    start = end;
  }
  return runs;
}

void ExpectAttrs(const ScreenView& screen, int row, std::string_view runs) {
  const std::string text = screen.Row(row);
  std::vector<int> expected = ParseRuns(runs);
  std::vector<int> actual;
  for (std::size_t column = 0; column < text.size(); ++column) {
    actual.push_back(screen.Attr(static_cast<int>(column) + 1, row));
    // The expectation is masked, since Attr already gives the bare background here: 55 under a
    // blank becomes 48. The size test keeps a short expectation from being indexed past its end.
    if (screen.BlanksShowOnlyBackground() && text[column] == ' ' && column < expected.size()) {
      expected[column] &= kBackgroundBits;
    }
  }
  EXPECT_EQ(AttrRuns(actual), AttrRuns(expected)) << "row " << row;
}

void ExpectWindowScene(const ScreenView& screen) {
  EXPECT_EQ(screen.Row(1).substr(0, 11), " I am back ");
  ExpectAttrs(screen, 1, "10x10 7x70");
  EXPECT_EQ(screen.Row(6).substr(9, 24), "starting window test... ");
  EXPECT_EQ(screen.Row(10).substr(8, 13), " window test ");
  EXPECT_EQ(screen.Row(11).substr(9, 8), " window ");
  EXPECT_EQ(screen.Row(12).substr(9, 7), " line2 ");
  EXPECT_EQ(screen.Row(13).substr(9, 7), "       ");
  EXPECT_EQ(screen.Row(14).substr(9, 7), " line4 ");
  EXPECT_EQ(screen.Row(15).substr(10, 29), " LowVideo HighVideo NormVideo");
  EXPECT_EQ(screen.Row(16).substr(49, 18), "blinktext at 40,24");

  const std::string frameRow = "7x9 39x61 7x10";
  const std::string innerBlue = "7x9 39x1 23x59 39x1 7x10";
  const std::string expected[] = {
      frameRow,
      "7x9 39x1 31x6 15x53 39x1 7x10",             // "window", then cleared to black
      "7x9 39x1 15x5 23x54 39x1 7x10",             // line2 in white on black
      "7x9 39x1 63x59 39x1 7x10",                  // line3 deleted, an empty cyan line inserted
      "7x9 39x1 15x5 23x54 39x1 7x10",             // line4 back on its row
      "7x9 39x1 55x9 63x10 7x10 23x30 39x1 7x10",  // low, high and normal video
      "7x9 39x1 23x39 138x18 23x2 39x1 7x10",      // the blinking text at the window's 40,6
      innerBlue,
      innerBlue,
      innerBlue,
      frameRow,
  };
  for (int row = 10; row <= 20; ++row) ExpectAttrs(screen, row, expected[row - 10]);
}

void ExpectScrollScene(const ScreenView& screen) {
  EXPECT_EQ(screen.Row(10).substr(9, 24), "scroll test (with delay)");
  ExpectAttrs(screen, 10, "7x9 97x61 7x10");
  // Twenty lines in a 13-row window scroll it 8 times, so line n ends on screen row n + 2.
  for (int row = 11; row <= 22; ++row) {
    const int line = row - 2;
    std::string number = std::to_string(line);
    if (line < 10) number.insert(0, 1, ' ');
    EXPECT_EQ(screen.Row(row).substr(9, 9), " line " + number + " ") << "row " << row;
    // Lines 9 to 13 stand on rows that the clearing made red; the later ones on rows that
    // scrolled in white on red.
    ExpectAttrs(screen, row, line <= 13 ? "7x9 97x1 79x7 65x52 97x1 7x10" : "7x9 97x1 79x59 97x1 7x10");
  }
  EXPECT_EQ(screen.Row(23).substr(9, 61), std::string(61, ' '));
  ExpectAttrs(screen, 23, "7x9 97x1 79x59 97x1 7x10");
  ExpectAttrs(screen, 24, "7x9 97x61 7x10");
  ExpectAttrs(screen, 25, "7x80");
}

}  // namespace crt::testing
