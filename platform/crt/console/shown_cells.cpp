/*
 * Keeps cells and their known flags in two row-major arrays that share one index, so a run is
 * written to both at the same place. Forget must come first, as it sizes the arrays and sets the
 * row width that Index multiplies by.
 */
#include "platform/crt/console/shown_cells.h"

#include <algorithm>
#include <cstring>

namespace crt::console {

// What an unknown cell holds is never looked at, so it is left as it was.
void ShownCells::Forget(int columns, int rows) {
  columns_ = columns;
  const std::size_t count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  cells_.resize(count);
  known_.assign(count, 0);
}

void ShownCells::SetFromGrid(const ScreenGrid& grid, int row, int first, int end) {
  if (first >= end) return;
  const auto count = static_cast<std::size_t>(end - first);
  std::memcpy(&cells_[Index(first, row)], &grid.at(first, row), count * sizeof(Cell));
  std::memset(&known_[Index(first, row)], 1, count);
}

void ShownCells::SetRun(int row, int first, int end, Shown shown) {
  if (first >= end) return;
  // Iterators, because the end may lie one past the last cell: with 80 columns and 25 rows, end 80
  // in row 24 gives 2000, the array's size.
  std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(Index(first, row)),
            cells_.begin() + static_cast<std::ptrdiff_t>(Index(end, row)), shown.cell);
  std::memset(&known_[Index(first, row)], shown.known, static_cast<std::size_t>(end - first));
}

void ShownCells::CopyRun(int fromRow, int toRow, int first, int end) {
  // memcpy must not get overlapping ranges, so a row copied onto itself stops here.
  if (first >= end || fromRow == toRow) return;
  const auto count = static_cast<std::size_t>(end - first);
  std::memcpy(&cells_[Index(first, toRow)], &cells_[Index(first, fromRow)], count * sizeof(Cell));
  std::memcpy(&known_[Index(first, toRow)], &known_[Index(first, fromRow)], count);
}

}  // namespace crt::console
