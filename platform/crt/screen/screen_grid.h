#pragma once
// The PC text screen as the facility keeps it: a grid of cells, a character byte and an attribute
// byte each, with the hardware cursor that both writers share. Every change marks its row's dirty
// span, so that an update of the terminal looks at what changed and nothing else.
#include <cstdint>
#include <vector>

namespace crt {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class ScreenGrid {
 public:
  ScreenGrid(int columns, int rows);

  int columns() const { return columns_; }
  int rows() const { return rows_; }

  // 0-based screen positions.
  const Cell& at(int column, int row) const { return cells_[Index(column, row)]; }
  void Set(int column, int row, Cell cell);
  // Copies a run of cells within one row or between rows (scrolling), marking what changed.
  void CopyRow(int from_row, int to_row, int first_column, int last_column);
  void Fill(int row, int first_column, int last_column, Cell cell);

  // The hardware cursor, 0-based screen position.
  int cursor_column = 0;
  int cursor_row = 0;

  // The dirty span of a row: first and last changed column, or first > last when clean.
  struct Span {
    int first;
    int last;
  };
  Span dirty(int row) const { return dirty_[static_cast<std::size_t>(row)]; }
  void MarkAllDirty();
  void ClearDirty();

 private:
  std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }
  void Touch(int row, int first_column, int last_column);

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  std::vector<Span> dirty_;
};

}  // namespace crt
