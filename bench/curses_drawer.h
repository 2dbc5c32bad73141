#pragma once
// ncurses as the yardstick: it is given the cells of a PC screen that changed since the last
// frame and refreshes, and its own optimiser decides what reaches the terminal.
#include <ncursesw/curses.h>

#include "platform/crt/console/settings.h"
#include "platform/crt/screen/screen_grid.h"

namespace bench {

class CursesDrawer {
 public:
  // Draws on the terminal whose slave end is `fd`, at its size: 16 colours as xterm-256color
  // shows them, 24-bit ones through xterm-direct.
  CursesDrawer(int fd, crt::console::ColorDepth depth);
  ~CursesDrawer();
  CursesDrawer(const CursesDrawer&) = delete;
  CursesDrawer& operator=(const CursesDrawer&) = delete;

  void Draw(const crt::ScreenGrid& grid);
  // The descriptor that it writes to.
  int fd() const { return fileno(out_); }

 private:
  SCREEN* screen_ = nullptr;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  crt::ScreenGrid shown_;
  bool first_ = true;
};

}  // namespace bench
