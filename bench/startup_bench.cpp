// Start-up: from starting the program in a pseudo-terminal to its first complete main menu, and
// its peak resident memory by then, next to a minimal ncurses program that draws the same menu.
// Runs alternate between the two; medians are printed. It prints figures and asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 21;

struct Figures {
  double milliseconds = 0;
  long peak_kib = 0;
};

// The peak resident set so far ("VmHWM" in /proc/PID/status), in KiB.
long PeakKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// The main menu is complete when its prompt, the last thing it draws, shows on row 10.
bool MenuComplete(const harness::Screen& screen) {
  return screen.RowText(1).find("--- Kalvinor: 01/99 ---") != std::string::npos &&
         screen.RowText(8) == " 2: test DOS unit" && screen.Text(1, 10, 11) == " select... ";
}

Figures Run(const std::string& program, const char* quit_key) {
  harness::Options options;
  options.program = program;
  options.environment["KALVINOR_SPEAKER"] = "off";
  const auto start = Clock::now();
  harness::Session session(options);
  session.WaitFor(MenuComplete);
  Figures figures;
  figures.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  figures.peak_kib = PeakKib(session.Pid());
  session.Type(quit_key);
  session.WaitExit();
  return figures;
}

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  std::vector<double> ours_ms, curses_ms;
  std::vector<long> ours_kib, curses_kib;
  for (int run = 0; run < kRuns; ++run) {
    const Figures ours = Run(KALVINOR_PROGRAM_PATH, "0");
    const Figures curses = Run(CURSES_MENU_PATH, "q");
    ours_ms.push_back(ours.milliseconds);
    ours_kib.push_back(ours.peak_kib);
    curses_ms.push_back(curses.milliseconds);
    curses_kib.push_back(curses.peak_kib);
  }
  const double ms = Median(ours_ms), nc_ms = Median(curses_ms);
  const long kib = Median(ours_kib), nc_kib = Median(curses_kib);
  std::printf("medians of %d runs      program   ncurses   ratio\n", kRuns);
  std::printf("to the complete menu %8.2f ms %6.2f ms %7.2f\n", ms, nc_ms, ms / nc_ms);
  std::printf("peak resident memory %7ld KiB %5ld KiB %7.2f\n", kib, nc_kib,
              static_cast<double>(kib) / static_cast<double>(nc_kib));
  return 0;
}
