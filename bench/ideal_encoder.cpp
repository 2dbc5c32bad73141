#include "bench/ideal_encoder.h"

#include <algorithm>
#include <string>

namespace bench {
namespace {

int Digits(int value) { return value >= 10 ? 1 + Digits(value / 10) : 1; }
// CSI n and a final byte, the count left out when it is 1.
int Counted(int count) { return 3 + (count == 1 ? 0 : Digits(count)); }
// CUP, 1-based, with a row and a column of 1 left out.
int Position(int column, int row) {
  if (column == 0 && row == 0) return 3;
  return 3 + Digits(row + 1) + (column == 0 ? 0 : 1 + Digits(column + 1));
}
int Horizontal(int from, int to) {
  if (from == to) return 0;
  return to > from ? Counted(to - from) : std::min(from - to, Counted(from - to));  // BS
}
int Vertical(int from, int to) {
  if (from == to) return 0;
  return to > from ? std::min(to - from, Counted(to - from)) : Counted(from - to);  // LF
}

}  // namespace

IdealEncoder::IdealEncoder(crt::console::ColorDepth depth, int columns, int rows)
    : pens_(depth), shown_(columns, rows) {}

int IdealEncoder::MoveCost(int column, int row) const {
  if (column == column_ && row == row_) return 0;
  const int fromHere = Vertical(row_, row) + Horizontal(column_, column);
  const int fromLineStart = 1 + Vertical(row_, row) + Horizontal(0, column);  // CR first
  return std::min({Position(column, row), fromHere, fromLineStart});
}

long IdealEncoder::Bytes(const crt::ScreenGrid& frame) {
  long bytes = 0;
  const int rows = std::min(frame.rows(), shown_.rows());
  const int columns = std::min(frame.columns(), shown_.columns());
  std::string change;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const crt::Cell cell = frame.at(column, row);
      if (cell == shown_.at(column, row)) continue;
      bytes += MoveCost(column, row);
      change.clear();
      pens_.AppendChange(pen_, pens_.pen(cell.attr), change);
      bytes += static_cast<long>(change.size());
      // A run of changed blanks in one colour costs what erasing it (ECH) costs, when less.
      // It may cover blanks already shown, up to the last changed one.
      int run = 1;
      for (int x = column + 1; cell.ch == ' ' && x < columns && frame.at(x, row) == cell; ++x) {
        if (!(shown_.at(x, row) == cell)) run = x - column + 1;
      }
      const bool erased = Counted(run) < run;
      bytes += erased ? Counted(run) : run;
      for (int x = column; x < column + run; ++x) shown_.Set(x, row, cell);
      column_ = erased ? column : std::min(column + run, columns - 1);
      row_ = row;
      column += run - 1;
    }
  }
  bytes += MoveCost(frame.cursorColumn, frame.cursorRow);
  column_ = frame.cursorColumn;
  row_ = frame.cursorRow;
  return bytes;
}

}  // namespace bench
