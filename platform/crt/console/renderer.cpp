#include "platform/crt/console/renderer.h"

#include <algorithm>

#include "platform/crt/console/decimal.h"

namespace crt::console {
namespace {

// ECMA-48 control functions, as every terminal since the VT100 takes them.
constexpr std::string_view kClearScreen = "\x1b[0m\x1b[H\x1b[2J";  // SGR 0, CUP home, ED 2
constexpr std::string_view kEraseToLineEnd = "\x1b[K";             // EL 0
constexpr std::string_view kEraseToScreenEnd = "\x1b[J";           // ED 0
constexpr std::string_view kShowCursor = "\x1b[?25h";              // DECTCEM
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kBackspace = '\b';
constexpr char kCursorUp = 'A';         // CUU
constexpr char kCursorDown = 'B';       // CUD
constexpr char kCursorForward = 'C';    // CUF
constexpr char kCursorBack = 'D';       // CUB
constexpr char kCursorPosition = 'H';   // CUP
constexpr char kRepeat = 'b';           // REP: the last glyph again, n times
constexpr char kEraseCharacters = 'X';  // ECH: n cells blank from the cursor, which stays
// Moving a region: its margins set, line feeds at its bottom or reverse indexes at its top, the
// margins set back. Setting or resetting margins homes the cursor.
constexpr char kTopBottomMargins = 'r';                        // DECSTBM
constexpr char kLeftRightMargins = 's';                        // DECSLRM, while DECLRMM is set
constexpr std::string_view kLeftRightMarginsOn = "\x1b[?69h";  // DECLRMM
constexpr std::string_view kLeftRightMarginsOff = "\x1b[?69l";
constexpr std::string_view kWholeWidth = "\x1b[s";   // DECSLRM with no margins
constexpr std::string_view kWholeHeight = "\x1b[r";  // DECSTBM with no margins
constexpr std::string_view kReverseIndex = "\x1bM";  // RI

// Writing the cells between two positions again beats a move only over a few cells.
constexpr int kLongestOverwrite = 6;
// An erase (3 bytes) beats writing blanks once this many cells differ.
constexpr int kCellsWorthAnErase = 3;
// A cost that no choice reaches: the choice it stands for is not possible.
constexpr int kTooDear = 1 << 20;

// CSI n and a final byte, with the count left out when it is 1.
int CountedCost(int count) { return 3 + (count == 1 ? 0 : Digits(count)); }
void AppendCounted(int count, char final, std::string& out) {
  out += "\x1b[";
  if (count != 1) AppendNumber(count, out);
  out += final;
}

// DECSTBM or DECSLRM: the first and the last row or column, 1-based.
void AppendMargins(int first, int last, char final, std::string& out) {
  out += "\x1b[";
  AppendNumber(first + 1, out);
  out += ';';
  AppendNumber(last + 1, out);
  out += final;
}

// CUP with 1-based numbers; a row of 1 and a column of 1 may be left out.
int PositionCost(int column, int row) {
  if (column == 0 && row == 0) return 3;
  return 3 + Digits(row + 1) + (column == 0 ? 0 : 1 + Digits(column + 1));
}
void AppendPosition(int column, int row, std::string& out) {
  out += "\x1b[";
  if (column != 0 || row != 0) AppendNumber(row + 1, out);
  if (column != 0) {
    out += ';';
    AppendNumber(column + 1, out);
  }
  out += kCursorPosition;
}

}  // namespace

Renderer::Renderer(RenderOptions options, Size terminal)
    : options_(options), glyphs_(options.utf8), pens_(options.depth, options.bright), terminal_(terminal) {}

void Renderer::Resize(Size terminal) {
  terminal_ = terminal;
  repaint_ = true;
}

void Renderer::Repaint() { repaint_ = true; }

bool Renderer::ShowsAs(const Shown& shown, Cell cell) const {
  return shown.known && glyphs_.look(shown.cell.ch) == glyphs_.look(cell.ch) &&
         pens_.pen(shown.cell.attr) == pens_.pen(cell.attr);
}

// Whether writing the shown cell again with the current pen leaves it as it is.
bool Renderer::PenShowsAs(const Shown& shown) const { return shown.known && pen_ == pens_.pen(shown.cell.attr); }

void Renderer::Render(ScreenGrid& grid, std::string& out) {
  if (grid.columns() != columns_ || grid.rows() != rows_) {
    columns_ = grid.columns();
    rows_ = grid.rows();
    repaint_ = true;
  }
  const int rows = std::min(rows_, terminal_.rows);
  Pass pass{grid, out};
  pass.repaintAll = repaint_;
  if (pass.repaintAll) Clear(pass);
  pass.moved = pass.repaintAll ? std::nullopt : MoveScrolledRows(pass);
  pass.blankRowsStart = BlankRowsStart(pass);
  for (int row = 0; row < rows; ++row) {
    const ScreenGrid::Span span = Compared(pass, row);
    if (span.first <= span.last && RenderRow(pass, row, span.first, span.last)) break;
  }
  grid.ClearDirty();
}

// The columns of the row, within the terminal, that may show otherwise than the grid: all of them
// on a repaint, else the grid's dirty span, widened to what the terminal moved, which is compared
// again whole. The terminal shows every other cell as the grid holds it.
ScreenGrid::Span Renderer::Compared(const Pass& pass, int row) const {
  const int lastColumn = std::min(columns_, terminal_.columns) - 1;
  if (pass.repaintAll) return {0, lastColumn};
  ScreenGrid::Span span = pass.grid.dirty(row);
  span.last = std::min(span.last, lastColumn);
  if (pass.moved && row >= pass.moved->top && row <= pass.moved->bottom) {
    span.first = std::min(span.first, pass.moved->left);
    span.last = std::max(span.last, pass.moved->right);
  }
  return span;
}

// Clears the terminal and forgets what it showed, so that every cell that fits is drawn.
void Renderer::Clear(Pass& pass) {
  pass.out += kClearScreen;
  pen_ = kResetPen;
  cursorKnown_ = true;
  cursorColumn_ = 0;
  cursorRow_ = 0;
  front_.Forget(columns_, rows_);
  repaint_ = false;
}

// Draws what differs in the row from `first` to `last`. True when an erase to the end of the
// screen has brought all the rows below up to date too.
bool Renderer::RenderRow(Pass& pass, int row, int first, int last) {
  const bool canErase = options_.eraseFills && columns_ >= terminal_.columns;
  const int tail = canErase ? BlankTailStart(pass, row) : terminal_.columns;
  bool eraseWeighed = false;
  for (int column = first; column <= last; ++column) {
    const Cell cell = pass.grid.at(column, row);
    if (ShowsAs(front_.at(column, row), cell)) continue;
    if (column >= tail && !eraseWeighed) {
      eraseWeighed = true;
      const int differing = Differing(pass, row, column, last, kCellsWorthAnErase);
      const int differingBelow = BlankRowsBelowFit(pass, row, cell) ? DifferingBelow(pass, row) : 0;
      if (differingBelow > 0 && differing + differingBelow >= kCellsWorthAnErase) {
        Erase(pass, column, row, kEraseToScreenEnd);
        return true;
      }
      if (differing >= kCellsWorthAnErase) {
        Erase(pass, column, row, kEraseToLineEnd);
        return false;
      }
    }
    column += DrawRun(pass, column, row, last) - 1;
  }
  return false;
}

// Draws the cell at `column` and, where one control costs less than writing them, the cells of
// the same looks that follow it up to `last`: REP repeats the glyph, ECH blanks a run in the
// background alone. Returns the cells drawn.
int Renderer::DrawRun(Pass& pass, int column, int row, int last) {
  const Cell cell = pass.grid.at(column, row);
  const int glyph = static_cast<int>(glyphs_.bytes(cell.ch).size());
  // Whether REP may stand for a run of this glyph: the one place that decides it. The terminal
  // proved at start-up whether it repeats ASCII and other glyphs, apart.
  const bool canRepeat = glyph == 1 ? options_.repeatAscii : options_.repeatGlyphs;
  // ECH leaves the cursor where it was: what follows costs a move past the run.
  const bool canErase =
      options_.eraseRuns && options_.eraseFills && glyphs_.blank(cell.ch) && pens_.erasable(cell.attr);
  // Without a control for it, a run is written cell by cell and need not be measured.
  const int run = canRepeat || canErase ? SameLooksRun(pass, column, row, last) : 1;
  // A repeat that leaves the cursor on the last column makes libvterm take the next glyph as a
  // wrap, so repeated runs stop short of it.
  const int repeatable = std::min(run, terminal_.columns - 2 - column);
  const int repeatSaves = canRepeat && repeatable > 1 ? (repeatable - 1) * glyph - CountedCost(repeatable - 1) : 0;
  const int eraseSaves = canErase ? run * glyph - 2 * CountedCost(run) : 0;
  if (repeatSaves <= 0 && eraseSaves <= 0) {
    Write(pass, cell, column, row);
    return 1;
  }
  const int drawn = repeatSaves >= eraseSaves ? repeatable : run;
  if (repeatSaves >= eraseSaves) {
    Write(pass, cell, column, row);
    AppendCounted(drawn - 1, kRepeat, pass.out);
    cursorColumn_ += drawn - 1;
  } else {
    MoveTo(pass, column, row);
    pens_.AppendChange(pen_, pens_.pen(cell.attr), pass.out);
    AppendCounted(drawn, kEraseCharacters, pass.out);
  }
  front_.SetFromGrid(pass.grid, row, column, column + drawn);
  return drawn;
}

// The cells from `column` up to `last` that look like the first, up to the last of them that
// the terminal does not show yet.
int Renderer::SameLooksRun(const Pass& pass, int column, int row, int last) {
  const Shown first{pass.grid.at(column, row), true};
  int run = 1;
  for (int x = column + 1; x <= last && ShowsAs(first, pass.grid.at(x, row)); ++x) {
    if (!ShowsAs(front_.at(x, row), pass.grid.at(x, row))) run = x - column + 1;
  }
  return run;
}

// Moves the rows that the grid scrolled on the terminal too, where the terminal can move that
// region and doing so costs fewer bytes than drawing what the scroll changed. Returns the region
// moved.
std::optional<ScreenGrid::Scroll> Renderer::MoveScrolledRows(Pass& pass) {
  const std::optional<ScreenGrid::Scroll> scroll = pass.grid.scrolled();
  if (!scroll || scroll->lines == 0) return std::nullopt;
  const int height = scroll->bottom - scroll->top + 1;
  const int lines = scroll->lines < 0 ? -scroll->lines : scroll->lines;
  const bool wholeWidth = scroll->left == 0 && scroll->right == terminal_.columns - 1;
  const bool fits = scroll->right < terminal_.columns && scroll->bottom < terminal_.rows;
  if (!fits || lines >= height || !options_.scrollRegion || !(wholeWidth || options_.leftRightMargins)) {
    return std::nullopt;
  }
  // The rows that the move brings in are erased in the pen in force: the new rows' own, where
  // the terminal fills with it.
  const int newRow = scroll->lines > 0 ? scroll->bottom : scroll->top;
  const Cell fill = pass.grid.at(scroll->left, newRow);
  const bool fills = options_.eraseFills && glyphs_.blank(fill.ch) && pens_.erasable(fill.attr);
  const Shown broughtIn{fill, fills};

  std::string moving;
  Pen pen = pen_;
  if (fills) pens_.AppendChange(pen, pens_.pen(fill.attr), moving);
  if (!wholeWidth) moving += kLeftRightMarginsOn;
  AppendMargins(scroll->top, scroll->bottom, kTopBottomMargins, moving);
  if (!wholeWidth) AppendMargins(scroll->left, scroll->right, kLeftRightMargins, moving);
  // An absolute move: under left and right margins a carriage return goes to the left margin.
  if (scroll->left != 0 || newRow != 0) AppendPosition(scroll->left, newRow, moving);
  if (scroll->lines > 0) {
    moving.append(static_cast<std::size_t>(lines), kLineFeed);
  } else {
    for (int i = 0; i < lines; ++i) moving += kReverseIndex;
  }
  if (!wholeWidth) {
    moving += kWholeWidth;
    moving += kLeftRightMarginsOff;
  }
  moving += kWholeHeight;

  const int costAfter = static_cast<int>(moving.size()) + DifferingAfterMove(pass, *scroll, scroll->lines, broughtIn);
  if (costAfter >= DifferingAfterMove(pass, *scroll, 0, broughtIn)) return std::nullopt;
  pass.out += moving;
  pen_ = pen;
  cursorKnown_ = true;
  cursorColumn_ = 0;
  cursorRow_ = 0;
  ShiftFront(*scroll, broughtIn);
  return scroll;
}

// The cells of the region that would differ from the grid once the terminal has moved its rows
// up by `lines` (down when negative), bringing in rows that show as `broughtIn`.
int Renderer::DifferingAfterMove(const Pass& pass, const ScreenGrid::Scroll& region, int lines,
                                 const Shown& broughtIn) {
  int differing = 0;
  for (int y = region.top; y <= region.bottom; ++y) {
    const int from = y + lines;
    const bool kept = from >= region.top && from <= region.bottom;
    for (int x = region.left; x <= region.right; ++x) {
      differing += !ShowsAs(kept ? front_.at(x, from) : broughtIn, pass.grid.at(x, y));
    }
  }
  return differing;
}

void Renderer::ShiftFront(const ScreenGrid::Scroll& region, const Shown& broughtIn) {
  const int lines = region.lines;
  const int height = region.bottom - region.top + 1;
  for (int i = 0; i < height; ++i) {
    const int y = lines > 0 ? region.top + i : region.bottom - i;
    const int from = y + lines;
    const bool kept = from >= region.top && from <= region.bottom;
    if (kept) {
      front_.CopyRun(from, y, region.left, region.right + 1);
    } else {
      front_.SetRun(y, region.left, region.right + 1, broughtIn);
    }
  }
}

// The cells from `first` to `last` that the terminal does not show as the grid holds them,
// counted up to `enough`: what they are weighed against.
int Renderer::Differing(const Pass& pass, int row, int first, int last, int enough) {
  int differing = 0;
  for (int x = first; x <= last && differing < enough; ++x) {
    differing += !ShowsAs(front_.at(x, row), pass.grid.at(x, row));
  }
  return differing;
}

// The same below the row, where only the columns still to compare can differ.
int Renderer::DifferingBelow(const Pass& pass, int row) {
  int differing = 0;
  for (int below = row + 1; below < terminal_.rows && differing < kCellsWorthAnErase; ++below) {
    const ScreenGrid::Span span = Compared(pass, below);
    differing += Differing(pass, below, span.first, span.last, kCellsWorthAnErase - differing);
  }
  return differing;
}

// Whether the rows below are all blank in the pen of this blank, so that one erase to the end of
// the screen can fill them.
bool Renderer::BlankRowsBelowFit(const Pass& pass, int row, Cell blank) const {
  return row + 1 >= pass.blankRowsStart && row + 1 < terminal_.rows &&
         pens_.pen(blank.attr) == pens_.pen(pass.grid.at(0, terminal_.rows - 1).attr);
}

// The first of the wholly blank rows, all in one pen that an erase can fill, that end the
// terminal; the terminal's height when there are none or the screen does not cover it.
int Renderer::BlankRowsStart(const Pass& pass) const {
  const int rows = terminal_.rows;
  if (!options_.eraseFills || columns_ < terminal_.columns || rows_ < rows) return rows;
  const Pen& fill = pens_.pen(pass.grid.at(0, rows - 1).attr);
  int start = rows;
  while (start > 0 && BlankTailStart(pass, start - 1) == 0 && pens_.pen(pass.grid.at(0, start - 1).attr) == fill) {
    --start;
  }
  return start;
}

// The first column of the run of blanks that ends the row at the terminal's edge, all of one
// background that an erase can fill; the terminal's width when there is none. The grid knows
// where its run of equal cells up to the edge starts; only the blanks before it that merely look
// the same are looked at.
int Renderer::BlankTailStart(const Pass& pass, int row) const {
  const int edge = terminal_.columns - 1;
  const Cell last = pass.grid.at(edge, row);
  if (!glyphs_.blank(last.ch) || !pens_.erasable(last.attr)) return terminal_.columns;
  const Pen& fill = pens_.pen(last.attr);
  int start = std::min(pass.grid.tailStart(row), edge);
  while (start > 0) {
    const Cell before = pass.grid.at(start - 1, row);
    if (!glyphs_.blank(before.ch) || !pens_.erasable(before.attr) || pens_.pen(before.attr) != fill) {
      break;
    }
    --start;
  }
  return start;
}

void Renderer::Erase(Pass& pass, int column, int row, std::string_view erase) {
  MoveTo(pass, column, row);
  pens_.AppendChange(pen_, pens_.pen(pass.grid.at(column, row).attr), pass.out);
  pass.out += erase;
  const int lastRow = erase == kEraseToScreenEnd ? terminal_.rows - 1 : row;
  for (int y = row; y <= lastRow; ++y) front_.SetFromGrid(pass.grid, y, y == row ? column : 0, terminal_.columns);
}

void Renderer::Write(Pass& pass, Cell cell, int column, int row) {
  MoveTo(pass, column, row);
  pens_.AppendChange(pen_, pens_.pen(cell.attr), pass.out);
  pass.out += glyphs_.bytes(cell.ch);
  front_.Set(column, row, {cell, true});
  ++cursorColumn_;
}

void Renderer::PlaceCursor(const ScreenGrid& grid, std::string& out) {
  Pass pass{grid, out};
  const bool visible = grid.cursorColumn < std::min(grid.columns(), terminal_.columns) &&
                       grid.cursorRow < std::min(grid.rows(), terminal_.rows);
  if (visible) MoveTo(pass, grid.cursorColumn, grid.cursorRow);
  if (cursorVisible_ != visible) {
    out += visible ? kShowCursor : kHideCursor;
    cursorVisible_ = visible;
  }
}

// The cheapest of: an absolute move; a vertical move and then a horizontal one; a carriage
// return, a vertical move and a horizontal one from the first column.
void Renderer::MoveTo(Pass& pass, int column, int row) {
  if (cursorKnown_ && cursorColumn_ == column && cursorRow_ == row) return;
  enum class Way { kPosition, kFromHere, kFromLineStart } way = Way::kPosition;
  int best = PositionCost(column, row);
  if (cursorKnown_) {
    const int vertical = VerticalCost(row - cursorRow_);
    if (cursorColumn_ < terminal_.columns) {
      const int fromHere = vertical + HorizontalCost(cursorColumn_, column, row);
      if (fromHere < best) {
        best = fromHere;
        way = Way::kFromHere;
      }
    }
    if (1 + vertical + HorizontalCost(0, column, row) < best) way = Way::kFromLineStart;
  }
  switch (way) {
    case Way::kPosition:
      AppendPosition(column, row, pass.out);
      break;
    case Way::kFromHere:
      AppendVertical(pass, row - cursorRow_);
      AppendHorizontal(pass, cursorColumn_, column, row);
      break;
    case Way::kFromLineStart:
      pass.out += kCarriageReturn;
      AppendVertical(pass, row - cursorRow_);
      AppendHorizontal(pass, 0, column, row);
      break;
  }
  cursorKnown_ = true;
  cursorColumn_ = column;
  cursorRow_ = row;
}

int Renderer::VerticalCost(int rows) const {
  if (rows == 0) return 0;
  if (rows > 0) return std::min(rows, CountedCost(rows));
  return CountedCost(rows < 0 ? -rows : rows);
}

void Renderer::AppendVertical(Pass& pass, int rows) const {
  if (rows == 0) return;
  if (rows > 0 && rows <= CountedCost(rows)) {
    pass.out.append(static_cast<std::size_t>(rows), kLineFeed);
  } else if (rows > 0) {
    AppendCounted(rows, kCursorDown, pass.out);
  } else {
    AppendCounted(-rows, kCursorUp, pass.out);
  }
}

int Renderer::HorizontalCost(int from, int to, int row) {
  if (from == to) return 0;
  if (to < from) return std::min(from - to, CountedCost(from - to));
  return std::min(CountedCost(to - from), OverwriteCost(from, to, row));
}

void Renderer::AppendHorizontal(Pass& pass, int from, int to, int row) {
  if (from == to) return;
  if (to < from) {
    if (from - to <= CountedCost(from - to)) {
      pass.out.append(static_cast<std::size_t>(from - to), kBackspace);
    } else {
      AppendCounted(from - to, kCursorBack, pass.out);
    }
    return;
  }
  if (OverwriteCost(from, to, row) < CountedCost(to - from)) {
    for (int x = from; x < to; ++x) pass.out += glyphs_.bytes(front_.at(x, row).cell.ch);
  } else {
    AppendCounted(to - from, kCursorForward, pass.out);
  }
}

// The bytes of writing the shown cells from `from` up to `to` again, when that changes nothing.
int Renderer::OverwriteCost(int from, int to, int row) {
  if (to - from > kLongestOverwrite) return kTooDear;
  int cost = 0;
  for (int x = from; x < to; ++x) {
    const Shown shown = front_.at(x, row);
    if (!PenShowsAs(shown)) return kTooDear;
    cost += static_cast<int>(glyphs_.bytes(shown.cell.ch).size());
  }
  return cost;
}

}  // namespace crt::console
