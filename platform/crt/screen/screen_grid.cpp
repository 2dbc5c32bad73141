#include "platform/crt/screen/screen_grid.h"

#include <algorithm>
#include <cstring>

namespace crt {

namespace {

// Cells compared eight bytes at a time: a scrolled row of text usually matches the row it
// replaces over long stretches (the same date, blanks to its end).
constexpr int kCellsPerWord = 8 / static_cast<int>(sizeof(Cell));

bool WordsEqual(const Cell* a, const Cell* b) { return std::memcmp(a, b, 8) == 0; }

// Pre: the count cells of a and b differ somewhere.
int FirstDifference(const Cell* a, const Cell* b, int count) {
  int at = 0;
  while (at + kCellsPerWord <= count && WordsEqual(a + at, b + at)) at += kCellsPerWord;
  while (a[at] == b[at]) ++at;
  return at;
}

// Pre: as for FirstDifference.
int LastDifference(const Cell* a, const Cell* b, int count) {
  int end = count;
  while (end >= kCellsPerWord && WordsEqual(a + end - kCellsPerWord, b + end - kCellsPerWord)) end -= kCellsPerWord;
  int at = end - 1;
  while (a[at] == b[at]) --at;
  return at;
}

}  // namespace

// A new grid differs from whatever the terminal shows, so every row starts dirty.
ScreenGrid::ScreenGrid(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)),
      dirty_(static_cast<std::size_t>(rows)) {
  MarkAllDirty();
}

void ScreenGrid::Set(int column, int row, Cell cell) {
  Cell& target = cells_[Index(column, row)];
  if (target == cell) return;
  target = cell;
  Touch(row, column, column);
}


// A row at a time rather than cell by cell: a window scrolls by copying all its rows, once per
// line of long output. Only the cells that differ make the row dirty, as setting them one by one
// would.
void ScreenGrid::CopyRow(int fromRow, int toRow, int firstColumn, int lastColumn) {
  if (fromRow == toRow || firstColumn > lastColumn) return;
  const Cell* const source = &cells_[Index(firstColumn, fromRow)];
  Cell* const target = &cells_[Index(firstColumn, toRow)];
  const int count = lastColumn - firstColumn + 1;
  if (std::memcmp(source, target, static_cast<std::size_t>(count) * sizeof(Cell)) == 0) return;
  const int first = FirstDifference(source, target, count);
  const int last = LastDifference(source, target, count);
  std::memcpy(target + first, source + first, static_cast<std::size_t>(last - first + 1) * sizeof(Cell));
  Touch(toRow, firstColumn + first, firstColumn + last);
}

void ScreenGrid::MoveRows(int fromRow, int toRow, int count, int firstColumn, int lastColumn) {
  if (fromRow == toRow || count <= 0 || firstColumn > lastColumn) return;
  const int width = lastColumn - firstColumn + 1;
  if (width == columns_) {
    std::memmove(&cells_[Index(0, toRow)], &cells_[Index(0, fromRow)],
                 static_cast<std::size_t>(count) * static_cast<std::size_t>(columns_) * sizeof(Cell));
  } else {
    // Upwards from the top, downwards from the bottom: no row is written over before it moves.
    for (int i = 0; i < count; ++i) {
      const int k = toRow < fromRow ? i : count - 1 - i;
      std::memcpy(&cells_[Index(firstColumn, toRow + k)], &cells_[Index(firstColumn, fromRow + k)],
                  static_cast<std::size_t>(width) * sizeof(Cell));
    }
  }
  for (int row = toRow; row < toRow + count; ++row) Touch(row, firstColumn, lastColumn);
}


void ScreenGrid::PutGlyphs(int column, int row, std::string_view codes, std::optional<std::uint8_t> attr) {
  WriteCells(column, row, static_cast<int>(codes.size()), [&](int i, const Cell& old) {
    return Cell{static_cast<std::uint8_t>(codes[static_cast<std::size_t>(i)]), attr.value_or(old.attr)};
  });
}

void ScreenGrid::Fill(int row, int firstColumn, int lastColumn, Cell cell) {
  WriteCells(firstColumn, row, lastColumn - firstColumn + 1, [&](int /*i*/, const Cell& /*old*/) { return cell; });
}

void ScreenGrid::MarkAllDirty() {
  std::fill(dirty_.begin(), dirty_.end(), Span{0, columns_ - 1});
}

void ScreenGrid::ClearDirty() {
  std::fill(dirty_.begin(), dirty_.end(), Span{columns_, -1});
  scroll_.reset();
  mixedScrolls_ = false;
}

void ScreenGrid::NoteScroll(Scroll scroll) {
  if (!scroll_) {
    scroll_ = scroll;
    return;
  }
  const bool sameRegion = scroll_->left == scroll.left && scroll_->top == scroll.top &&
                           scroll_->right == scroll.right && scroll_->bottom == scroll.bottom;
  if (sameRegion) {
    scroll_->lines += scroll.lines;
  } else {
    mixedScrolls_ = true;
  }
}

void ScreenGrid::Touch(int row, int firstColumn, int lastColumn) {
  Span& span = dirty_[static_cast<std::size_t>(row)];
  if (span.first > span.last) {
    span = {firstColumn, lastColumn};
    return;
  }
  span.first = std::min(span.first, firstColumn);
  span.last = std::max(span.last, lastColumn);
}

}  // namespace crt
