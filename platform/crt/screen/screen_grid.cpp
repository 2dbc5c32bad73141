#include "platform/crt/screen/screen_grid.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace crt {

namespace {

// Cells compared eight bytes at a time: a scrolled row of text usually matches the row it
// replaces over long stretches (the same date, blanks to its end), and a clear meets rows that
// are mostly blank already.
constexpr int kCellsPerWord = 8 / static_cast<int>(sizeof(Cell));

std::uint64_t WordAt(const Cell* cells) {
  std::uint64_t word = 0;
  std::memcpy(&word, cells, sizeof word);
  return word;
}

// What the cells are compared with: other cells, or one cell again and again.
class CellsOf {
 public:
  explicit CellsOf(const Cell* cells) : cells_(cells) {}
  std::uint64_t Word(int at) const { return WordAt(cells_ + at); }
  Cell operator[](int at) const { return cells_[at]; }

 private:
  const Cell* cells_;
};

class Repeated {
 public:
  explicit Repeated(Cell cell) : cell_(cell) {
    std::uint16_t bits = 0;
    std::memcpy(&bits, &cell, sizeof bits);
    word_ = bits * 0x0001'0001'0001'0001ULL;
  }
  std::uint64_t Word(int /*at*/) const { return word_; }
  Cell operator[](int /*at*/) const { return cell_; }

 private:
  Cell cell_;
  std::uint64_t word_;
};

// The first of the count cells where a and b differ; count when they agree.
template <typename Other>
int FirstDifference(const Cell* a, const Other& b, int count) {
  int at = 0;
  while (at + kCellsPerWord <= count && WordAt(a + at) == b.Word(at)) at += kCellsPerWord;
  while (at < count && a[at] == b[at]) ++at;
  return at;
}

// The last of them. Pre: they differ somewhere.
template <typename Other>
int LastDifference(const Cell* a, const Other& b, int count) {
  int end = count;
  while (end >= kCellsPerWord && WordAt(a + end - kCellsPerWord) == b.Word(end - kCellsPerWord)) end -= kCellsPerWord;
  int at = end - 1;
  while (a[at] == b[at]) --at;
  return at;
}

// The first of the cells before `end` that, with all after it up to `end`, equal `cell`.
int RunStart(const Cell* cells, int end, Cell cell) {
  const Repeated same(cell);
  int start = end;
  while (start >= kCellsPerWord && WordAt(cells + start - kCellsPerWord) == same.Word(0)) start -= kCellsPerWord;
  while (start > 0 && cells[start - 1] == cell) --start;
  return start;
}

}  // namespace

// A new grid differs from whatever the terminal shows, so every row starts dirty; each row is one
// blank repeated.
ScreenGrid::ScreenGrid(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)),
      dirty_(static_cast<std::size_t>(rows)),
      tailStart_(static_cast<std::size_t>(rows), 0) {
  MarkAllDirty();
}

void ScreenGrid::Set(int column, int row, Cell cell) {
  Cell& target = cells_[Index(column, row)];
  if (target == cell) return;
  target = cell;
  Changed(row, column, column);
}

// A row at a time rather than cell by cell: a window scrolls by copying all its rows, once per
// line of long output. Only the cells that differ make the row dirty, as setting them one by one
// would.
void ScreenGrid::CopyRow(int fromRow, int toRow, int firstColumn, int lastColumn) {
  if (fromRow == toRow || firstColumn > lastColumn) return;
  const Cell* const source = &cells_[Index(firstColumn, fromRow)];
  Cell* const target = &cells_[Index(firstColumn, toRow)];
  const int count = lastColumn - firstColumn + 1;
  const int first = FirstDifference(target, CellsOf(source), count);
  if (first == count) return;
  const int last = LastDifference(target, CellsOf(source), count);
  std::memcpy(target + first, source + first, static_cast<std::size_t>(last - first + 1) * sizeof(Cell));
  Changed(toRow, firstColumn + first, firstColumn + last);
}

void ScreenGrid::MoveRows(int fromRow, int toRow, int count, int firstColumn, int lastColumn) {
  if (fromRow == toRow || count <= 0 || firstColumn > lastColumn) return;
  const int width = lastColumn - firstColumn + 1;
  if (width == columns_) {
    // Whole rows move, and their tails with them.
    std::memmove(&cells_[Index(0, toRow)], &cells_[Index(0, fromRow)],
                 static_cast<std::size_t>(count) * static_cast<std::size_t>(columns_) * sizeof(Cell));
    const auto tails = tailStart_.begin();
    std::memmove(&*(tails + toRow), &*(tails + fromRow), static_cast<std::size_t>(count) * sizeof(int));
    for (int row = toRow; row < toRow + count; ++row) Touch(row, firstColumn, lastColumn);
    return;
  }
  // Upwards from the top, downwards from the bottom: no row is written over before it moves.
  for (int i = 0; i < count; ++i) {
    const int k = toRow < fromRow ? i : count - 1 - i;
    std::memcpy(&cells_[Index(firstColumn, toRow + k)], &cells_[Index(firstColumn, fromRow + k)],
                static_cast<std::size_t>(width) * sizeof(Cell));
  }
  for (int row = toRow; row < toRow + count; ++row) Changed(row, firstColumn, lastColumn);
}

void ScreenGrid::PutGlyphs(int column, int row, std::string_view codes, std::optional<std::uint8_t> attr) {
  if (codes.empty()) return;
  Cell* const cells = &cells_[Index(column, row)];
  Span changed{columns_, -1};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const Cell cell{static_cast<std::uint8_t>(codes[i]), attr.value_or(cells[i].attr)};
    if (cells[i] == cell) continue;
    cells[i] = cell;
    const int at = column + static_cast<int>(i);
    changed.first = std::min(changed.first, at);
    changed.last = at;
  }
  if (changed.first <= changed.last) Changed(row, changed.first, changed.last);
}

void ScreenGrid::Fill(int row, int firstColumn, int lastColumn, Cell cell) {
  if (firstColumn > lastColumn) return;
  // Within the row's tail, a fill with the tail's own cell changes nothing.
  if (firstColumn >= tailStart(row) && at(columns_ - 1, row) == cell) return;
  Cell* const cells = &cells_[Index(firstColumn, row)];
  const int count = lastColumn - firstColumn + 1;
  const Repeated filler(cell);
  const int first = FirstDifference(cells, filler, count);
  if (first == count) return;
  const int last = LastDifference(cells, filler, count);
  std::fill(cells + first, cells + last + 1, cell);
  Changed(row, firstColumn + first, firstColumn + last);
}

void ScreenGrid::MarkAllDirty() { std::fill(dirty_.begin(), dirty_.end(), Span{0, columns_ - 1}); }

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

void ScreenGrid::Changed(int row, int firstColumn, int lastColumn) {
  Touch(row, firstColumn, lastColumn);
  FindTail(row, lastColumn);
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

// Pre: the cells after `lastChanged` are as they were when the row's tail was last found.
void ScreenGrid::FindTail(int row, int lastChanged) {
  int& start = tailStart_[static_cast<std::size_t>(row)];
  // The run and the cell before it, which ended it, are as they were.
  if (lastChanged + 1 < start) return;
  // Everything after the change lay in the run, so it still equals the last cell.
  const Cell* const cells = &cells_[Index(0, row)];
  start = RunStart(cells, lastChanged + 1, cells[columns_ - 1]);
}

}  // namespace crt
