// The renderer against ncurses: one scripted sequence of screens drawn by both into pseudo-
// terminals of the same size, with the bytes, the write calls and the CPU time of each scene.
// It prints figures and asserts nothing.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/curses_drawer.h"
#include "bench/pty_sink.h"
#include "platform/crt/console/renderer.h"

namespace {

using crt::Cell;
using crt::ScreenGrid;
namespace console = crt::console;

constexpr int kColumns = 80;
constexpr int kRows = 25;

// Write calls to the measured descriptor, counted by standing in for the C library's write,
// which ncurses calls too.
std::atomic<int> countedFd{-1};
std::atomic<long> writeCalls{0};

}  // namespace

// Goes to the kernel through syscall, since a call to write here would call itself. Failures still
// come back as -1 with errno set. While countedFd is -1, no open descriptor matches and nothing is
// counted.
extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  if (fd == countedFd.load()) ++writeCalls;
  return syscall(SYS_write, fd, bytes, count);
}

namespace {

// CPU time of the calling thread alone, so the sinks' drain threads in the same process add
// nothing to it.
double ThreadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A scene: steps that each change the grid, then one update.
struct Scene {
  const char* name;
  int steps;
  std::function<void(ScreenGrid&, int step)> change;
};

void GlyphTable(ScreenGrid& grid, int step) {
  for (int code = 0; code < 256; ++code) {
    // One attribute for each row of 16 glyphs, moved on by 17 each step; the mask keeps bit 7
    // clear. At step 7, row 10 gets 119 + 10 = 129, which wraps to 1.
    const auto attr = static_cast<std::uint8_t>((step * 17 + code / 16) & 0x7F);
    grid.Set(20 + (code % 16) * 2, 4 + code / 16, Cell{static_cast<std::uint8_t>(code), attr});
  }
  grid.cursorColumn = 0;
  grid.cursorRow = 22;
}

void ScrollWindow(ScreenGrid& grid, int step) {
  // From the top down, so that each row is copied before it is overwritten itself.
  for (int row = 5; row < 20; ++row) grid.CopyRow(row + 1, row, 10, 69);
  const std::string line = "line " + std::to_string(step) + " of the scrolled window";
  for (int column = 10; column < 70; ++column) {
    const std::size_t i = static_cast<std::size_t>(column - 10);
    // Row 20 still holds the previous line after the copying, so blanks are written past the end
    // of the text.
    grid.Set(column, 20, Cell{static_cast<std::uint8_t>(i < line.size() ? line[i] : ' '), 0x1E});
  }
  grid.cursorColumn = 10 + static_cast<int>(line.size());
  grid.cursorRow = 20;
}

void FullScreenColours(ScreenGrid& grid, int step) {
  // The factor is odd, so the attribute differs at every step and repeats only after 128 of them;
  // step 7 gives 133, masked to 5.
  const auto attr = static_cast<std::uint8_t>((step * 0x13) & 0x7F);
  for (int row = 0; row < kRows; ++row) grid.Fill(row, 0, kColumns - 1, Cell{' ', attr});
  const std::string title = "--- screen " + std::to_string(step) + " ---";
  for (std::size_t i = 0; i < title.size(); ++i) {
    grid.Set(30 + static_cast<int>(i), 0, Cell{static_cast<std::uint8_t>(title[i]), attr});
  }
  grid.cursorColumn = 0;
  grid.cursorRow = 2;
}

void SingleCells(ScreenGrid& grid, int step) {
  // Positions repeat after 400 steps, the least common multiple of 80 and 25. The letter has then
  // moved on by 10 (400 % 26), so a revisited cell does change.
  const int column = (step * 7) % kColumns;
  const int row = (step * 3) % kRows;
  grid.Set(column, row, Cell{static_cast<std::uint8_t>('A' + step % 26), 0x07});
  grid.cursorColumn = (column + 1) % kColumns;
  grid.cursorRow = row;
}

const std::vector<Scene> kScenes = {
    {"256-glyph table x200", 200, GlyphTable},
    {"window scrolled 3000 lines", 3000, ScrollWindow},
    {"full-screen colours x200", 200, FullScreenColours},
    {"single cells x5000", 5000, SingleCells},
};

// Totals over a scene's steps. A cell that changes in several steps counts once in each of them.
struct Figures {
  long bytes = 0;
  long writes = 0;
  long changedCells = 0;
  double cpuMs = 0;
};

// Cells whose character or attribute differ from the last update's.
long Changes(const ScreenGrid& now, const ScreenGrid& before) {
  long changed = 0;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) changed += !(now.at(column, row) == before.at(column, row));
  }
  return changed;
}

// Both drawers take the grid and bring their terminal up to date.
using Drawer = std::function<void(ScreenGrid&)>;

Figures Run(const Scene& scene, bench::PtySink& pty, int fd, const Drawer& draw) {
  ScreenGrid grid(kColumns, kRows);
  // Drawn before the counting starts, so that clearing away the previous scene is not charged to
  // this one. The Bytes() call below waits for this output and takes it into the starting figure.
  draw(grid);
  Figures figures;
  const long bytesBefore = pty.Bytes();
  writeCalls = 0;
  countedFd = fd;
  for (int step = 0; step < scene.steps; ++step) {
    const ScreenGrid before = grid;
    scene.change(grid, step);
    figures.changedCells += Changes(grid, before);
    // Only the drawing is timed; changing the grid and comparing it with its copy stay outside.
    const double start = ThreadCpuMilliseconds();
    draw(grid);
    figures.cpuMs += ThreadCpuMilliseconds() - start;
  }
  countedFd = -1;
  figures.writes = writeCalls.load();
  figures.bytes = pty.Bytes() - bytesBefore;
  return figures;
}

Drawer OursOn(int fd, console::ColorDepth depth) {
  // As xterm: erasing in colour, ECH, REP and scroll margins.
  auto renderer = std::make_shared<console::Renderer>(
      console::RenderOptions{depth, true, true, true, true, true, true, false}, console::Size{kColumns, kRows});
  // A std::function may be copied; through the shared pointers its copies use one renderer and one
  // buffer.
  auto out = std::make_shared<std::string>();
  return [fd, renderer, out](ScreenGrid& grid) {
    out->clear();
    renderer->Render(grid, *out);
    renderer->PlaceCursor(grid, *out);
    std::size_t done = 0;
    while (done < out->size()) {
      // A write may take only part of the output: if 100 of 250 bytes go out, the next call starts
      // at byte 100. Each such call adds to the count.
      const ssize_t n = write(fd, out->data() + done, out->size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
    }
  };
}

void Print(const char* name, const Figures& ours, const Figures& ours24, const Figures& curses, int steps) {
  const auto perCell = [](const Figures& f) {
    // A scene without changes gives 0 rather than a division by zero; 6000 bytes for 3000 changed
    // cells give 2.00.
    return f.changedCells == 0 ? 0.0 : static_cast<double>(f.bytes) / static_cast<double>(f.changedCells);
  };
  // Both ratios set the 16-colour renderer against ncurses, so below 1 the renderer is cheaper.
  // The 24-bit run supplies only its bytes per cell.
  std::printf("%-28s %9.2f %9.2f %9.2f %6.2f | %5.2f %5.2f | %7.4f %7.4f %6.2f\n", name, perCell(ours), perCell(ours24),
              perCell(curses), perCell(ours) / perCell(curses), static_cast<double>(ours.writes) / steps,
              static_cast<double>(curses.writes) / steps, ours.cpuMs / steps, curses.cpuMs / steps,
              ours.cpuMs / curses.cpuMs);
}

}  // namespace

int main() {
  // Set before the drawer is made, because ncurses takes its character encoding from the locale.
  std::setlocale(LC_ALL, "C.UTF-8");
  // One sink for each drawer keeps their byte counts apart. Declared before the drawers, the sinks
  // are destroyed after them, so the slave ends stay open as long as a drawer exists.
  bench::PtySink oursPty(kColumns, kRows);
  bench::PtySink ours24Pty(kColumns, kRows);
  bench::PtySink cursesPty(kColumns, kRows);
  const Drawer ours = OursOn(oursPty.slave(), console::ColorDepth::k16);
  const Drawer ours24 = OursOn(ours24Pty.slave(), console::ColorDepth::kTrueColor);
  bench::CursesDrawer drawer(cursesPty.slave(), console::ColorDepth::k16);
  const Drawer curses = [&drawer](ScreenGrid& grid) { drawer.Draw(grid); };
  std::printf("%-28s %9s %9s %9s %6s | %5s %5s | %7s %7s %6s\n", "scene", "bytes/cell", "24-bit", "ncurses", "ratio",
              "wr/up", "nc", "cpu ms", "nc ms", "ratio");
  std::printf("%-28s %9s %9s %9s %6s | %5s %5s | %7s %7s %6s\n", "", "ours 16", "ours", "16", "", "ours", "", "ours",
              "", "");
  for (const Scene& scene : kScenes) {
    // A scene's changes depend only on the step and the grid, and each run starts from a new grid,
    // so all three draw the same screens.
    const Figures a = Run(scene, oursPty, oursPty.slave(), ours);
    const Figures b = Run(scene, ours24Pty, ours24Pty.slave(), ours24);
    const Figures c = Run(scene, cursesPty, drawer.fd(), curses);
    Print(scene.name, a, b, c, scene.steps);
  }
  return 0;
}
