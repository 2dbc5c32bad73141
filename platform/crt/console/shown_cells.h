#pragma once
// What the terminal shows, cell by cell, as far as the renderer knows it: after a clear nothing is
// known until it is drawn. Rows are kept as the grid keeps them, so that an erase or a move of the
// terminal's rows is a copy of runs of cells rather than a walk over them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/crt/screen/screen_grid.h"

namespace crt::console {

struct Shown {
  Cell cell;
  bool known = false;
};

class ShownCells {
 public:
  // A screen of the size on which nothing is known.
  void Forget(int columns, int rows);

  Shown at(int column, int row) const { return {cells_[Index(column, row)], known_[Index(column, row)] != 0}; }
  void Set(int column, int row, Shown shown) {
    cells_[Index(column, row)] = shown.cell;
    known_[Index(column, row)] = shown.known;
  }
  // The cells of the row from `first` up to `end` (exclusive) show as the grid holds them, or
  // all as `shown`.
  void SetFromGrid(const ScreenGrid& grid, int row, int first, int end);
  void SetRun(int row, int first, int end, Shown shown);
  // The cells from `first` up to `end` of one row show what they showed in another.
  void CopyRun(int fromRow, int toRow, int first, int end);

 private:
  std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
  }

  int columns_ = 0;
  std::vector<Cell> cells_;
  std::vector<std::uint8_t> known_;
};

}  // namespace crt::console
