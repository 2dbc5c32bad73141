#pragma once
// Rectangles of the grid and what the facility does to them: clearing and scrolling by one row.
#include <cstdint>

#include "platform/crt/screen/screen_grid.h"

namespace crt {

// Inclusive 0-based screen positions; callers keep it inside the grid.
struct Region {
  int left;
  int top;
  int right;
  int bottom;

  bool HoldsRow(int row) const { return row >= top && row <= bottom; }
};

Region WholeGrid(const ScreenGrid& grid);

// Every cell of the region becomes a blank in the attribute.
void ClearRegion(ScreenGrid& grid, Region region, std::uint8_t attr);
// The region's rows move up one; the top row goes and the bottom row becomes blanks.
void ScrollUp(ScreenGrid& grid, Region region, std::uint8_t attr);
// The region's rows move down one; the bottom row goes and the top row becomes blanks.
void ScrollDown(ScreenGrid& grid, Region region, std::uint8_t attr);

}  // namespace crt
