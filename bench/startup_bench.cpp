// Start-up: from starting the program in a pseudo-terminal to its first complete main menu, and
// its peak resident memory by then, next to a minimal ncurses program that draws the same menu;
// and the program on a terminal that answers its start-up queries at once against one that never
// answers, which may cost the bounded wait for the answers and nothing more. Runs alternate
// between the programs compared; medians are printed. It prints figures and asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using Answer = std::function<std::string(std::string_view)>;

constexpr int kRuns = 21;

struct Figures {
  double milliseconds = 0;
  long peakKib = 0;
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

// What xterm answers, all at once, when it sees the batch's closing query.
std::string AnswerAtOnce(std::string_view output) {
  if (output.find("\x1b[c") == std::string_view::npos) return {};
  return "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?1036;2$y\x1b[?69;2$y\x1b[?64;1;2c";
}

std::string NeverAnswer(std::string_view) { return {}; }

// answer: how the terminal answers; empty, as libvterm does.
Figures Run(const std::string& program, const char* quitKey, const Answer& answer = {}) {
  harness::Options options;
  options.program = program;
  options.environment["KALVINOR_SPEAKER"] = "off";
  options.answer = answer;
  const auto start = Clock::now();
  harness::Session session(options);
  session.WaitFor(MenuComplete);
  Figures figures;
  figures.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  figures.peakKib = PeakKib(session.Pid());
  session.Type(quitKey);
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
  std::vector<double> oursMs, cursesMs, atOnceMs, neverMs;
  std::vector<long> oursKib, cursesKib;
  for (int run = 0; run < kRuns; ++run) {
    const Figures ours = Run(KALVINOR_PROGRAM_PATH, "0");
    const Figures curses = Run(CURSES_MENU_PATH, "q");
    oursMs.push_back(ours.milliseconds);
    oursKib.push_back(ours.peakKib);
    cursesMs.push_back(curses.milliseconds);
    cursesKib.push_back(curses.peakKib);
    atOnceMs.push_back(Run(KALVINOR_PROGRAM_PATH, "0", AnswerAtOnce).milliseconds);
    neverMs.push_back(Run(KALVINOR_PROGRAM_PATH, "0", NeverAnswer).milliseconds);
  }
  const double ms = Median(oursMs), ncMs = Median(cursesMs);
  const long kib = Median(oursKib), ncKib = Median(cursesKib);
  std::printf("medians of %d runs      program   ncurses   ratio\n", kRuns);
  std::printf("to the complete menu %8.2f ms %6.2f ms %7.2f\n", ms, ncMs, ms / ncMs);
  std::printf("peak resident memory %7ld KiB %5ld KiB %7.2f\n", kib, ncKib,
              static_cast<double>(kib) / static_cast<double>(ncKib));
  const double atOnce = Median(atOnceMs), never = Median(neverMs);
  std::printf("to the complete menu, terminal answering at once %8.2f ms\n", atOnce);
  std::printf("to the complete menu, terminal never answering   %8.2f ms  (%+.1f ms)\n", never, never - atOnce);
  return 0;
}
