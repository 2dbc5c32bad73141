// Start-up: from starting the program in a pseudo-terminal to its first complete main menu, and
// its peak resident memory by then (with what is resident at the menu split into pages of files,
// the program and its libraries, and anonymous pages), next to a minimal ncurses program that
// draws the same menu; and the program on a terminal that answers its start-up queries at once
// against one that never answers, which may cost the bounded wait for the answers and nothing
// more. Runs alternate between the programs compared; medians are printed. It prints figures and
// asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/short_mode.h"
#include "harness/harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using Answer = std::function<std::string(std::string_view)>;

constexpr int kRuns = 21;

struct Figures {
  double milliseconds = 0;
  long peakKib = 0;
  long fileKib = 0;
  long anonymousKib = 0;
};

// A figure of /proc/PID/status, in KiB: "VmHWM:" the peak resident set so far, "RssFile:" and
// "RssAnon:" the file-backed and the anonymous pages resident now.
long StatusKib(pid_t pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stol(line.substr(field.size()));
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
  figures.peakKib = StatusKib(session.Pid(), "VmHWM:");
  figures.fileKib = StatusKib(session.Pid(), "RssFile:");
  figures.anonymousKib = StatusKib(session.Pid(), "RssAnon:");
  session.Type(quitKey);
  session.WaitExit();
  return figures;
}

// The median of one figure over the runs.
template <typename T>
T Median(const std::vector<Figures>& runs, T Figures::*figure) {
  std::vector<T> values;
  for (const Figures& run : runs) values.push_back(run.*figure);
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One line of memory figures: the program's, the ncurses program's and their ratio.
void PrintKib(const char* label, const std::vector<Figures>& ours, const std::vector<Figures>& curses,
              long Figures::*figure) {
  const long kib = Median(ours, figure), ncKib = Median(curses, figure);
  std::printf("%-20s %7ld KiB %5ld KiB %7.2f\n", label, kib, ncKib,
              static_cast<double>(kib) / static_cast<double>(ncKib));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::ShortMode(argc, argv) ? 1 : kRuns;
  std::vector<Figures> ours, curses, atOnce, never;
  for (int run = 0; run < runs; ++run) {
    ours.push_back(Run(KALVINOR_PROGRAM_PATH, "0"));
    curses.push_back(Run(CURSES_MENU_PATH, "q"));
    atOnce.push_back(Run(KALVINOR_PROGRAM_PATH, "0", AnswerAtOnce));
    never.push_back(Run(KALVINOR_PROGRAM_PATH, "0", NeverAnswer));
  }
  const double ms = Median(ours, &Figures::milliseconds);
  const double ncMs = Median(curses, &Figures::milliseconds);
  std::printf("medians of %d runs      program   ncurses   ratio\n", runs);
  std::printf("to the complete menu %8.2f ms %6.2f ms %7.2f\n", ms, ncMs, ms / ncMs);
  PrintKib("peak resident memory", ours, curses, &Figures::peakKib);
  PrintKib("  at the menu, files", ours, curses, &Figures::fileKib);
  PrintKib("  anonymous", ours, curses, &Figures::anonymousKib);
  const double atOnceMs = Median(atOnce, &Figures::milliseconds);
  const double neverMs = Median(never, &Figures::milliseconds);
  std::printf("to the complete menu, terminal answering at once %8.2f ms\n", atOnceMs);
  std::printf("to the complete menu, terminal never answering   %8.2f ms  (%+.1f ms)\n", neverMs, neverMs - atOnceMs);
  return 0;
}
