// Dirty spans: only cells that really change widen their row's span.
#include <gtest/gtest.h>

#include "platform/crt/screen/screen_grid.h"

namespace crt {
namespace {

bool Clean(const ScreenGrid& grid, int row) { return grid.dirty(row).first > grid.dirty(row).last; }

TEST(ScreenGrid, NewGridIsWhollyDirtyAndBlank) {
  const ScreenGrid grid(5, 3);
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(grid.dirty(row).first, 0);
    EXPECT_EQ(grid.dirty(row).last, 4);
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

}  // namespace
}  // namespace crt
