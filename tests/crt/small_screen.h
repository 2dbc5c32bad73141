#pragma once
// A tiny screen model for unit tests: 20 columns by 6 rows unless a test sets another size, both
// writers opened on it, and the bell and update hooks counted instead of reaching a terminal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/crt/crt.h"
#include "platform/crt/screen/screen_channels.h"
#include "platform/crt/screen/screen_model.h"
#include "tests/crt/scenes.h"

namespace crt::testing {

class SmallScreen : public ::testing::Test {
 protected:
  static constexpr int kColumns = 20;
  static constexpr int kRows = 6;

  void SetUp() override { Resize(kColumns, kRows); }

  void Resize(int columns, int rows) {
    SetUpScreen(columns, rows, true);
    bells = 0;
    updates = 0;
    SetOutputHooks(OutputHooks{{[](void*) { ++bells; }, nullptr}, {[](void*) { ++updates; }, nullptr}});
    int result = -1;
    stdOut = ScreenChannelOpener().Open(rt::ChannelMode::kOutput, result);
    EXPECT_EQ(result, 0);
    console = ConsoleDeviceOpener().Open(rt::ChannelMode::kOutput, result);
    EXPECT_EQ(result, 0);
  }

  // Text through StdOut's screen writer and through the console device.
  static void Out(std::string_view text) { EXPECT_EQ(stdOut->Write(text), 0); }
  static void Con(std::string_view text) { EXPECT_EQ(console->Write(text), 0); }

  // One screen row's characters (1-based row, as the tests' screens are drawn).
  static std::string Row(int row) {
    const ScreenGrid& grid = Screen();
    std::string text;
    for (int column = 0; column < grid.columns(); ++column) {
      text += static_cast<char>(grid.at(column, row - 1).ch);
    }
    return text;
  }

  // One screen row's attributes as runs: "7x5 32x15" is 5 cells of 7, then 15 of 32.
  static std::string Attrs(int row) {
    const ScreenGrid& grid = Screen();
    std::vector<int> attrs;
    for (int column = 0; column < grid.columns(); ++column) {
      attrs.push_back(grid.at(column, row - 1).attr);
    }
    return AttrRuns(attrs);
  }

  // The shared cursor as a 1-based screen position.
  static std::pair<int, int> Cursor() { return {Screen().cursorColumn + 1, Screen().cursorRow + 1}; }

  // Every row filled with its own letter in attribute 7, so that moved and untouched rows show.
  static void FillWithRowLetters() {
    ScreenGrid& grid = Screen();
    for (int row = 0; row < grid.rows(); ++row) {
      grid.Fill(row, 0, grid.columns() - 1, Cell{static_cast<std::uint8_t>('a' + row), 7});
    }
  }

  inline static int bells = 0;
  inline static int updates = 0;
  inline static std::unique_ptr<rt::ChannelDriver> stdOut;
  inline static std::unique_ptr<rt::ChannelDriver> console;
};

}  // namespace crt::testing
