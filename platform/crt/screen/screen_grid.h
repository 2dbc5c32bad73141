#pragma once
// The PC text screen as the facility keeps it: a grid of cells, a character byte and an attribute
// byte each, with the hardware cursor that both writers share. Every change marks its row's dirty
// span, so that an update of the terminal looks at what changed and nothing else, and keeps where
// the run of equal cells that ends its row starts, so that neither an update nor a clear has to
// walk a row's blank end to find it.
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/machine/text_attribute.h"

namespace crt {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = machine::kLightGreyOnBlack;
  friend bool operator==(const Cell&, const Cell&) = default;
};
// Compared and copied as bytes a row at a time.
static_assert(std::is_trivially_copyable_v<Cell> && sizeof(Cell) == 2, "a cell is its two bytes");

class ScreenGrid {
 public:
  ScreenGrid(int columns, int rows);

  int columns() const { return columns_; }
  int rows() const { return rows_; }

  // 0-based screen positions.
  const Cell& at(int column, int row) const { return cells_[Index(column, row)]; }
  void Set(int column, int row, Cell cell);
  // Writes glyphs from the column on within the row, each in the attribute or, without one, in
  // the attribute that its cell has.
  void PutGlyphs(int column, int row, std::string_view codes, std::optional<std::uint8_t> attr);
  // Copies a run of cells within one row or between rows (scrolling), marking what changed.
  void CopyRow(int fromRow, int toRow, int firstColumn, int lastColumn);
  // Moves `count` rows within the columns from `fromRow` on to `toRow` on, as a scroll does: in
  // one block where the columns are the whole width. A scroll changes most cells of the rows
  // that it moves into, so they are marked dirty across the columns without comparing them.
  void MoveRows(int fromRow, int toRow, int count, int firstColumn, int lastColumn);
  void Fill(int row, int firstColumn, int lastColumn, Cell cell);

  // The hardware cursor, 0-based screen position.
  int cursorColumn = 0;
  int cursorRow = 0;

  // The dirty span of a row: first and last changed column, or first > last when clean.
  struct Span {
    int first;
    int last;
  };
  Span dirty(int row) const { return dirty_[static_cast<std::size_t>(row)]; }
  // The first column of the run of cells equal to the row's last cell that ends the row: 0 when
  // the whole row is one cell repeated, the last column when the cell before it differs.
  int tailStart(int row) const { return tailStart_[static_cast<std::size_t>(row)]; }
  void MarkAllDirty();
  // Clears the dirty spans and the scroll.
  void ClearDirty();

  // The rows from top to bottom, within the columns from left to right (inclusive, 0-based),
  // moved up by `lines` (down when negative) since the spans were cleared, so that a terminal can
  // move what it shows of them as well. Scrolls of one region add up; nothing when regions
  // differ. It only tells what moved: the dirty spans still hold every changed cell.
  struct Scroll {
    int left;
    int top;
    int right;
    int bottom;
    int lines;
  };
  void NoteScroll(Scroll scroll);
  std::optional<Scroll> scrolled() const { return mixedScrolls_ ? std::nullopt : scroll_; }

 private:
  std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
  }
  // The cells from the first to the last column of the row have changed: marks them dirty and
  // finds the row's tail again.
  void Changed(int row, int firstColumn, int lastColumn);
  void Touch(int row, int firstColumn, int lastColumn);
  void FindTail(int row, int lastChanged);

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  std::vector<Span> dirty_;
  std::vector<int> tailStart_;
  std::optional<Scroll> scroll_;
  bool mixedScrolls_ = false;
};

}  // namespace crt
