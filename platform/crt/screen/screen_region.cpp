/*
 * Clears and scrolls rectangles through the grid's row moves and fills, which mark dirty cells
 * themselves; each scroll is also noted so that a terminal can repeat the move.
 */
#include "platform/crt/screen/screen_region.h"

namespace crt {
namespace {

Cell Blank(std::uint8_t attr) { return Cell{' ', attr}; }

}  // namespace

Region WholeGrid(const ScreenGrid& grid) { return Region{0, 0, grid.columns() - 1, grid.rows() - 1}; }

void ClearRegion(ScreenGrid& grid, Region region, std::uint8_t attr) {
  for (int row = region.top; row <= region.bottom; ++row) {
    grid.Fill(row, region.left, region.right, Blank(attr));
  }
}

void ScrollUp(ScreenGrid& grid, Region region, std::uint8_t attr) {
  // For rows 0 to 24, 24 rows move; a one-row region moves none and is just blanked.
  grid.MoveRows(region.top + 1, region.top, region.bottom - region.top, region.left, region.right);
  grid.Fill(region.bottom, region.left, region.right, Blank(attr));
  grid.NoteScroll({region.left, region.top, region.right, region.bottom, 1});
}

void ScrollDown(ScreenGrid& grid, Region region, std::uint8_t attr) {
  grid.MoveRows(region.top, region.top + 1, region.bottom - region.top, region.left, region.right);
  // Blanked only after the move, which still needs the top row's old cells.
  grid.Fill(region.top, region.left, region.right, Blank(attr));
  grid.NoteScroll({region.left, region.top, region.right, region.bottom, -1});
}

}  // namespace crt
