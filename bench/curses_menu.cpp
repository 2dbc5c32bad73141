// A minimal ncurses program that draws what the program's main menu shows, then waits for a
// key: the start-up benchmark's yardstick.
#include <ncursesw/curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_MAGENTA);
  init_pair(2, COLOR_WHITE, COLOR_BLACK);
  bkgd(COLOR_PAIR(2));
  attron(COLOR_PAIR(1));
  mvhline(0, 0, ' ', COLS);
  mvaddstr(0, 9, "--- Kalvinor: 01/99 --- created with a toolchain ---");
  attron(COLOR_PAIR(2));
  mvaddstr(3, 0, " 0: quit");
  mvaddstr(5, 0, " 1: test CRT unit");
  mvaddstr(7, 0, " 2: test DOS unit");
  mvaddstr(9, 0, " select... ");
  refresh();
  getch();
  endwin();
  return 0;
}
