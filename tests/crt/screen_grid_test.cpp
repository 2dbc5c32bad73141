// Dirty spans: only cells that really change widen their row's span. Tails: every way of changing
// the grid keeps the start of each row's run of equal end cells as a scan from the right finds it.
#include "platform/crt/screen/screen_grid.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace crt {
namespace {

bool Clean(const ScreenGrid& grid, int row) { return grid.dirty(row).first > grid.dirty(row).last; }

TEST(ScreenGrid, NewGridIsWhollyDirtyAndBlank) {
  const ScreenGrid grid(5, 3);
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(grid.dirty(row).first, 0);
    EXPECT_EQ(grid.dirty(row).last, 4);
    EXPECT_EQ(grid.tailStart(row), 0);
  }
  EXPECT_EQ(grid.at(4, 2), (Cell{' ', 7}));
}

TEST(ScreenGrid, SpansCoverOnlyChangedCells) {
  ScreenGrid grid(10, 3);
  grid.ClearDirty();

  grid.Set(2, 0, Cell{' ', 7});  // the same cell again
  grid.Fill(1, 0, 9, Cell{' ', 7});
  EXPECT_TRUE(Clean(grid, 0));
  EXPECT_TRUE(Clean(grid, 1));

  grid.Set(6, 0, Cell{'x', 7});
  grid.Set(3, 0, Cell{' ', 30});
  EXPECT_EQ(grid.dirty(0).first, 3);
  EXPECT_EQ(grid.dirty(0).last, 6);

  grid.CopyRow(0, 2, 0, 9);  // row 2 takes row 0's two changed cells
  EXPECT_EQ(grid.dirty(2).first, 3);
  EXPECT_EQ(grid.dirty(2).last, 6);
  EXPECT_EQ(grid.at(6, 2).ch, 'x');
  EXPECT_TRUE(Clean(grid, 1));

  grid.MarkAllDirty();
  EXPECT_EQ(grid.dirty(1).first, 0);
  EXPECT_EQ(grid.dirty(1).last, 9);
}

// The tail as a scan from the right finds it.
int ScannedTail(const ScreenGrid& grid, int row) {
  int start = grid.columns() - 1;
  while (start > 0 && grid.at(start - 1, row) == grid.at(grid.columns() - 1, row)) --start;
  return start;
}

std::vector<Cell> CellsOf(const ScreenGrid& grid) {
  std::vector<Cell> cells;
  for (int row = 0; row < grid.rows(); ++row) {
    for (int column = 0; column < grid.columns(); ++column) cells.push_back(grid.at(column, row));
  }
  return cells;
}

// Random changes of every kind, from few cell values so that runs form and break, on widths
// around the eight bytes that the grid compares at a time. After each, every row's tail is where
// a scan finds it and every changed cell lies in its row's span.
TEST(ScreenGrid, TailsAndSpansFollowEveryChange) {
  const Cell kCells[] = {{' ', 7}, {' ', 0x17}, {'x', 7}, {0, 7}};
  for (const int columns : {1, 2, 4, 5, 8, 9, 17, 80}) {
    std::mt19937 random(static_cast<unsigned>(columns));
    const int rows = 6;
    ScreenGrid grid(columns, rows);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 3000; ++step) {
      const std::vector<Cell> before = CellsOf(grid);
      grid.ClearDirty();
      const int row = pick(rows);
      const int first = pick(columns);
      const int last = first + pick(columns - first);
      const Cell cell = kCells[pick(4)];
      const int kind = pick(6);
      std::string what;
      switch (kind) {
        case 0:
          grid.Set(first, row, cell);
          what = "set";
          break;
        case 1:
          grid.Fill(row, first, last, cell);
          what = "fill";
          break;
        case 2: {
          std::string codes;
          for (int column = first; column <= last; ++column) codes += pick(2) ? 'x' : ' ';
          grid.PutGlyphs(first, row, codes, pick(2) ? std::optional<std::uint8_t>(cell.attr) : std::nullopt);
          what = "glyphs " + codes;
          break;
        }
        case 3:
          grid.CopyRow(pick(rows), row, first, last);
          what = "copy";
          break;
        default: {
          // A scroll, of a window or of the whole width, up or down.
          const bool whole = pick(2) == 0;
          const int left = whole ? 0 : first;
          const int right = whole ? columns - 1 : last;
          const int count = 1 + pick(rows - 1);
          const int from = kind == 4 ? rows - count : 0;
          const int to = kind == 4 ? 0 : rows - count;
          grid.MoveRows(from, to, count, left, right);
          what = "move " + std::to_string(from) + " to " + std::to_string(to) + (whole ? ", whole width" : "");
          break;
        }
      }
      const std::vector<Cell> after = CellsOf(grid);
      for (int y = 0; y < rows; ++y) {
        ASSERT_EQ(grid.tailStart(y), ScannedTail(grid, y))
            << what << " at step " << step << ", " << columns << " columns, row " << y;
        for (int x = 0; x < columns; ++x) {
          const std::size_t i = static_cast<std::size_t>(y * columns + x);
          if (before[i] == after[i]) continue;
          ASSERT_LE(grid.dirty(y).first, x) << what << " at step " << step << ", row " << y;
          ASSERT_GE(grid.dirty(y).last, x) << what << " at step " << step << ", row " << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace crt
