#pragma once
// The renderer: the bytes that bring a terminal from what it shows to what the grid holds. It
// keeps a front copy of the terminal's cells, its pen and its cursor, sends only the cells whose
// looks differ and picks the cheapest cursor moves and the smallest colour changes; where the
// terminal has them, erases, repeats and moves of scrolled rows stand for cells that would cost
// more to write. It writes nothing itself: the bytes are appended to a string, so that one
// update is one write.
#include <optional>
#include <string>
#include <string_view>

#include "platform/crt/console/glyphs.h"
#include "platform/crt/console/pen.h"
#include "platform/crt/console/settings.h"
#include "platform/crt/console/shown_cells.h"
#include "platform/crt/screen/screen_grid.h"

namespace crt::console {

struct RenderOptions {
  ColorDepth depth = ColorDepth::kTrueColor;
  bool utf8 = true;
  // The terminal erases in the current background colour (terminfo "bce"), so that a blank run
  // at the end of a row can be one erase.
  bool eraseFills = false;
  // It erases a run of cells inside a row (terminfo "ech"); used where it erases in colour.
  bool eraseRuns = false;
  // It repeats the last glyph written (REP), as the terminal proved at start-up: ASCII characters,
  // and the other glyphs, which some terminals (tmux) do not repeat.
  bool repeatAscii = false;
  bool repeatGlyphs = false;
  // It scrolls between a top and a bottom margin (terminfo "csr"), so that rows that the grid
  // scrolled across the whole width are moved rather than drawn again.
  bool scrollRegion = false;
  // It takes left and right margins as well (DECLRMM, as the terminal reports it), so that a
  // window narrower than the terminal is moved too.
  bool leftRightMargins = false;
  // How it shows a bright foreground in 16 colours.
  BrightForeground bright = BrightForeground::kAixterm;
};

class Renderer {
 public:
  Renderer(RenderOptions options, Size terminal);

  // The terminal's size changed: the next render clears it and draws what fits.
  void Resize(Size terminal);
  // The terminal shows something else now (after a resume): the next render clears it
  // and draws everything.
  void Repaint();

  // Appends what brings the terminal's cells to the grid's, and clears the grid's dirty spans.
  // What lies beyond the terminal's edges is not drawn: nothing wraps or scrolls.
  void Render(ScreenGrid& grid, std::string& out);
  // Appends what puts the terminal's cursor on the grid's cursor, shown; hidden while the grid's
  // cursor is beyond the terminal's edges.
  void PlaceCursor(const ScreenGrid& grid, std::string& out);

  Size terminal() const { return terminal_; }

 private:
  // What one render, or one placing of the cursor, works on: the grid, the bytes appended for the
  // terminal, and what the render found out before it drew the rows.
  struct Pass {
    const ScreenGrid& grid;
    std::string& out;
    bool repaintAll = false;                                 // it draws everything
    std::optional<ScreenGrid::Scroll> moved = std::nullopt;  // the region that the terminal moved
    int blankRowsStart = 0;                                  // see BlankRowsStart
  };

  bool ShowsAs(const Shown& shown, Cell cell) const;
  bool PenShowsAs(const Shown& shown) const;

  void Clear(Pass& pass);
  bool RenderRow(Pass& pass, int row, int first, int last);
  ScreenGrid::Span Compared(const Pass& pass, int row) const;
  int Differing(const Pass& pass, int row, int first, int last, int enough);
  int DifferingBelow(const Pass& pass, int row);
  bool BlankRowsBelowFit(const Pass& pass, int row, Cell blank) const;
  int BlankRowsStart(const Pass& pass) const;
  int BlankTailStart(const Pass& pass, int row) const;
  void Erase(Pass& pass, int column, int row, std::string_view erase);
  int DrawRun(Pass& pass, int column, int row, int last);
  int SameLooksRun(const Pass& pass, int column, int row, int last);
  void Write(Pass& pass, Cell cell, int column, int row);

  std::optional<ScreenGrid::Scroll> MoveScrolledRows(Pass& pass);
  int DifferingAfterMove(const Pass& pass, const ScreenGrid::Scroll& region, int lines, const Shown& broughtIn);
  void ShiftFront(const ScreenGrid::Scroll& region, const Shown& broughtIn);

  void MoveTo(Pass& pass, int column, int row);
  int VerticalCost(int rows) const;
  int HorizontalCost(int from, int to, int row);
  void AppendVertical(Pass& pass, int rows) const;
  void AppendHorizontal(Pass& pass, int from, int to, int row);
  int OverwriteCost(int from, int to, int row);

  RenderOptions options_;
  GlyphTable glyphs_;
  PenTable pens_;
  Size terminal_;

  int columns_ = 0;
  int rows_ = 0;
  ShownCells front_;
  bool repaint_ = true;

  Pen pen_ = kResetPen;
  // The terminal's cursor. A column equal to the terminal's width is the pending wrap after the
  // last column was written, which only a carriage return or an absolute move leaves safely.
  bool cursorKnown_ = false;
  int cursorColumn_ = 0;
  int cursorRow_ = 0;
  std::optional<bool> cursorVisible_;
};

}  // namespace crt::console
