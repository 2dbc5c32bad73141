// The cost per cell: the instructions that the program runs, counted by callgrind, from its start
// to its first complete main menu and the CRT test menu after it, and then for the window test,
// on screens of 80x25, 132x50 and 255x255 cells drawn on a terminal of the same size. Callgrind
// dumps its counts each time the program starts to wait for a key, so each part holds one
// answer: its drawing on the grid and its update of the terminal. Prints figures, asserts
// nothing.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/short_mode.h"
#include "harness/harness.h"

namespace {

namespace fs = std::filesystem;

struct ScreenSize {
  int columns;
  int rows;
};
constexpr ScreenSize kSizes[] = {{80, 25}, {132, 50}, {255, 255}};

// The keys of one run, each typed once callgrind has written the part before it: the CRT test
// menu after start-up, the window test, the main menu, the end.
constexpr const char* kKeys[] = {"1", "2", "0", "0"};
// The parts that the figures take, in the order that callgrind writes them.
enum Part { kStartUp, kCrtMenu, kWindowTest, kPartsPrinted };

// Under callgrind the program runs some fifty times slower than alone.
constexpr harness::Duration kPartTimeout = harness::Duration(120'000);
constexpr harness::Duration kPollPeriod = harness::Duration(20);
// How long without output counts as the part's update having reached the terminal.
constexpr harness::Duration kQuiet = harness::Duration(300);

// The function that the program enters when its screen is up and it waits for a key.
constexpr const char* kKeyWait = "crt::keyboard::ReadKey*";

fs::path PartFile(const fs::path& base, pid_t pid, int part) {
  return base.string() + "." + std::to_string(pid) + "." + std::to_string(part + 1);
}

// Waits until callgrind has written the part, then for the terminal to have caught up.
void WaitForPart(harness::Session& session, const fs::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + kPartTimeout;
  while (!fs::exists(file)) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("callgrind wrote no " + file.string() + ": does the program still wait for keys in " +
                               kKeyWait + "?");
    }
    // Reading what comes meanwhile, as a terminal does: the start-up queries are answered.
    session.WaitQuiet(kPollPeriod, kPollPeriod);
  }
  session.WaitQuiet(kQuiet, kPartTimeout);
}

// The instructions of one part: its "summary:" line, or "totals:" in the files that have one.
long Instructions(const fs::path& file) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    for (const std::string field : {"summary: ", "totals: "}) {
      if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    }
  }
  throw std::runtime_error("no instruction count in " + file.string());
}

std::vector<long> RunUnderCallgrind(const ScreenSize& size, const fs::path& work) {
  const fs::path base = work / "callgrind.out";
  harness::Options options;
  options.program = "/usr/bin/valgrind";
  options.arguments = {"--tool=callgrind", "--log-file=" + (work / "valgrind.log").string(),
                       "--callgrind-out-file=" + base.string() + ".%p", std::string("--dump-before=") + kKeyWait,
                       KALVINOR_PROGRAM_PATH};
  options.columns = size.columns;
  options.rows = size.rows;
  options.workingDirectory = work;
  options.environment["KALVINOR_SCREEN"] = std::to_string(size.columns) + "x" + std::to_string(size.rows);
  options.environment["KALVINOR_SPEAKER"] = "off";
  options.environment["KALVINOR_STATE"] = (work / "state").string();
  harness::Session session(options);
  // Valgrind runs the program in its own process: the pid is the program's.
  for (std::size_t part = 0; part < std::size(kKeys); ++part) {
    WaitForPart(session, PartFile(base, session.Pid(), static_cast<int>(part)));
    session.Type(kKeys[part]);
  }
  session.WaitExit(kPartTimeout);
  std::vector<long> parts;
  for (int part = 0; part < kPartsPrinted; ++part) parts.push_back(Instructions(PartFile(base, session.Pid(), part)));
  return parts;
}

double Millions(long instructions) { return static_cast<double>(instructions) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = fs::temp_directory_path() / ("kalvinor-cell-cost-" + std::to_string(getpid()));
  std::printf(
      "instructions under callgrind, in millions and per cell of the screen: start-up to the\n"
      "main menu, the same with the CRT test menu after it, and the window test alone\n");
  std::printf("%-9s %12s %9s %12s %9s %12s %9s\n", "screen", "start-up", "/cell", "with menu", "/cell", "window test",
              "/cell");
  for (const ScreenSize& size : std::span(kSizes).first(bench::ShortMode(argc, argv) ? 1 : std::size(kSizes))) {
    fs::create_directories(work);
    std::vector<long> parts;
    try {
      parts = RunUnderCallgrind(size, work);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "cell_cost_bench: %s\n", error.what());
      fs::remove_all(work);
      return 1;
    }
    fs::remove_all(work);
    const double cells = static_cast<double>(size.columns) * size.rows;
    const long startAndMenu = parts[kStartUp] + parts[kCrtMenu];
    std::printf("%4dx%-4d %12.2f %9.0f %12.2f %9.0f %12.2f %9.0f\n", size.columns, size.rows, Millions(parts[kStartUp]),
                parts[kStartUp] / cells, Millions(startAndMenu), startAndMenu / cells, Millions(parts[kWindowTest]),
                parts[kWindowTest] / cells);
  }
  return 0;
}
