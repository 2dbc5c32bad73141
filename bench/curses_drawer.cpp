/*
 * Hands ncurses the cells of each frame that differ from the last one, and its refresh writes the
 * update to the terminal. The constructor opens a curses screen on the descriptor and prepares a
 * colour pair for each attribute without blink; Draw turns changed cells into a character and one
 * of those pairs. Both sides share shown_, the cells handed over so far.
 */
#include "bench/curses_drawer.h"

#include <unistd.h>

#include <array>

#include "platform/crt/console/palette.h"
#include "platform/host/cp437.h"

namespace bench {
namespace {

constexpr int kPairs = 128;  // one per attribute without the blink bit

// The PC's colour order in ANSI's, bright ones 8 to 15.
constexpr std::array<short, 8> kAnsi = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                        COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Bit 3 is brightness: PC colour 9 gives 4 + 8 = 12.
int AnsiColor(int pc) { return kAnsi[static_cast<std::size_t>(pc & 7)] + ((pc & 8) != 0 ? 8 : 0); }

int DirectColor(int pc) {
  const crt::console::Rgb rgb = crt::console::kVgaPalette[static_cast<std::size_t>(pc)];
  return rgb.red << 16 | rgb.green << 8 | rgb.blue;
}

}  // namespace

CursesDrawer::CursesDrawer(int fd, crt::console::ColorDepth depth) : shown_(1, 1) {
  const bool direct = depth == crt::console::ColorDepth::kTrueColor;
  // The streams own duplicates, so closing them leaves the caller's descriptor open.
  out_ = fdopen(dup(fd), "w");
  in_ = fdopen(dup(fd), "r");
  screen_ = newterm(direct ? "xterm-direct" : "xterm-256color", out_, in_);
  set_term(screen_);
  start_color();
  idlok(stdscr, TRUE);
  for (int attr = 0; attr < kPairs; ++attr) {
    const int fg = attr & 15;
    const int bg = attr >> 4 & 7;
    // Pair 0 is the curses default, hence the shift by one: attribute 0x1F uses pair 32.
    init_extended_pair(attr + 1, direct ? DirectColor(fg) : AnsiColor(fg), direct ? DirectColor(bg) : AnsiColor(bg));
  }
  // COLS and LINES hold the terminal's size only after newterm.
  shown_ = crt::ScreenGrid(COLS, LINES);
}

CursesDrawer::~CursesDrawer() {
  // endwin acts on the current screen, and still writes to out_.
  set_term(screen_);
  endwin();
  delscreen(screen_);
  fclose(out_);
  fclose(in_);
}

void CursesDrawer::Draw(const crt::ScreenGrid& grid) {
  set_term(screen_);
  const int rows = std::min(grid.rows(), shown_.rows());
  const int columns = std::min(grid.columns(), shown_.columns());
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const crt::Cell cell = grid.at(column, row);
      if (!first_ && cell == shown_.at(column, row)) continue;
      shown_.Set(column, row, cell);
      // Code 0 becomes a blank, as a null would end the string.
      const wchar_t ch[2] = {static_cast<wchar_t>(cell.ch == 0 ? U' ' : host::cp437::kToUnicode[cell.ch]), 0};
      cchar_t wide{};
      int pair = (cell.attr & 0x7F) + 1;
      setcchar(&wide, ch, (cell.attr & 0x80) != 0 ? A_BLINK : A_NORMAL, 0, &pair);
      mvadd_wch(row, column, &wide);
    }
  }
  first_ = false;
  move(std::min(grid.cursorRow, LINES - 1), std::min(grid.cursorColumn, COLS - 1));
  refresh();
}

}  // namespace bench
