#include "platform/crt/screen/screen_grid.h"

#include <algorithm>

namespace crt {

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

void ScreenGrid::CopyRow(int from_row, int to_row, int first_column, int last_column) {
  for (int column = first_column; column <= last_column; ++column) {
    Set(column, to_row, at(column, from_row));
  }
}

void ScreenGrid::Fill(int row, int first_column, int last_column, Cell cell) {
  for (int column = first_column; column <= last_column; ++column) {
    Set(column, row, cell);
  }
}

void ScreenGrid::MarkAllDirty() {
  std::fill(dirty_.begin(), dirty_.end(), Span{0, columns_ - 1});
}

void ScreenGrid::ClearDirty() {
  std::fill(dirty_.begin(), dirty_.end(), Span{columns_, -1});
  scroll_.reset();
  mixed_scrolls_ = false;
}

void ScreenGrid::NoteScroll(Scroll scroll) {
  if (!scroll_) {
    scroll_ = scroll;
    return;
  }
  const bool same_region = scroll_->left == scroll.left && scroll_->top == scroll.top &&
                           scroll_->right == scroll.right && scroll_->bottom == scroll.bottom;
  if (same_region) {
    scroll_->lines += scroll.lines;
  } else {
    mixed_scrolls_ = true;
  }
}

void ScreenGrid::Touch(int row, int first_column, int last_column) {
  Span& span = dirty_[static_cast<std::size_t>(row)];
  if (span.first > span.last) {
    span = {first_column, last_column};
    return;
  }
  span.first = std::min(span.first, first_column);
  span.last = std::max(span.last, last_column);
}

}  // namespace crt
