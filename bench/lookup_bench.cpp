// Lookups on big, busy and deep directories: the file find test of the program itself, run in a
// pseudo-terminal from its key to its end, on directories of 1,000, 10,000 and 100,000 ".exe"
// files of every name shape of the tests, next to `ls -f | wc -l` and `ls -l` on a terminal of the
// same size in the same directory; then 30,000, 300,000 and 1,000,000 random UTF-8 names, with the
// file name test (three lookups in the directory) and the program's peak resident memory; then a
// directory that another process changes every 0.2 s, one stamped a year ahead and a working
// directory deeper than a host path may name; then the system calls per file found, under strace;
// then the file find test and `ls -l`, both into a file, five runs of each in turns, at 100,000 and
// 1,000,000 short names ("--into-file": these alone).
// Prints figures, asserts nothing.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/short_mode.h"
#include "harness/harness.h"
#include "tests/support/deep_directory.h"
#include "tests/support/name_shapes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test_support::NameShape;

constexpr int kSizes[] = {1'000, 10'000, 100'000};
constexpr int kGrowthSizes[] = {30'000, 300'000, 1'000'000};
// Both into a file: the file find test with standard output redirected, and `ls -l >`.
constexpr int kIntoFileSizes[] = {100'000, 1'000'000};
constexpr int kIntoFileRuns = 5;
// The short mode's one size of each kind.
constexpr int kShortSizes[] = {200};
constexpr std::string_view kGrowthShape = "random UTF-8";
constexpr auto kProgramTimeout = 600s;
constexpr auto kBusyPeriod = 200ms;
constexpr auto kMemoryPeriod = 20ms;
constexpr std::time_t kYear = 365 * 24 * 3600;
constexpr int kDeepLevels = 40;
constexpr std::size_t kDeepNameLength = 120;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void MakeFiles(const fs::path& directory, const NameShape& shape, int count) {
  for (int i = 0; i < count; ++i) {
    const int fd = open((directory / shape.name(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
}

fs::path MakeDirectory(const NameShape& shape, int count) {
  char pattern[] = "/tmp/lbXXXXXX";
  const fs::path directory = mkdtemp(pattern);
  MakeFiles(directory, shape, count);
  return directory;
}

harness::Options ProgramIn(const fs::path& directory, const fs::path& state) {
  harness::Options options = harness::ProgramOptions();
  options.workingDirectory = directory;
  options.environment["KALVINOR_SPEAKER"] = "off";
  options.environment["KALVINOR_STATE"] = state.string();
  return options;
}

// From the start to the DOS test menu, waiting for its key.
void OpenDosTestMenu(harness::Session& session) {
  session.WaitForTextOnRow(" select... ", 10);
  session.WaitQuiet();
  session.Type("2");
  session.WaitForTextOnRow("--- DOS-Test ---", 1);
  session.WaitQuiet();
}

// The peak resident memory of a process, in KiB, as /proc last showed it before the process
// ended: read every 20 ms while it runs.
class PeakMemory {
 public:
  explicit PeakMemory(pid_t pid) : reader_([this, pid] { Follow(pid); }) {}
  ~PeakMemory() { Stop(); }
  PeakMemory(const PeakMemory&) = delete;
  PeakMemory& operator=(const PeakMemory&) = delete;

  long Kib() {
    Stop();
    return peakKib_;
  }

 private:
  void Follow(pid_t pid) {
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    for (bool running = true; running && !stop_;) {
      std::ifstream in(status);
      running = false;
      for (std::string line; std::getline(in, line);) {
        if (line.starts_with("VmHWM:")) {
          peakKib_ = std::stol(line.substr(6));
          running = true;
        }
      }
      std::this_thread::sleep_for(kMemoryPeriod);
    }
  }
  void Stop() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }

  std::atomic<bool> stop_ = false;
  long peakKib_ = 0;
  std::thread reader_;
};

struct TestRun {
  double milliseconds = 0;
  long peakKib = 0;
};

// From the key that starts a test of the DOS menu to the program's end: the test, the menu after
// it and the two keys that leave, which cost next to nothing beside it.
TestRun DosTest(const harness::Options& options, char test) {
  harness::Session session(options);
  PeakMemory memory(session.Pid());
  OpenDosTestMenu(session);
  const auto start = Clock::now();
  session.Type(std::string(1, test) + "00");
  session.WaitExit(kProgramTimeout);
  return {Milliseconds(Clock::now() - start), memory.Kib()};
}

double ShellMilliseconds(const std::string& command) {
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return Milliseconds(Clock::now() - start);
}

// `ls -l` writing the directory into a terminal of the program's size, read back by the same
// terminal emulator.
double ListingOnATerminal(const fs::path& directory) {
  harness::Options options;
  options.program = "/bin/ls";
  options.arguments = {"-l"};
  options.workingDirectory = directory;
  const auto start = Clock::now();
  harness::Session session(options);
  session.WaitExit(kProgramTimeout);
  return Milliseconds(Clock::now() - start);
}

// Another process that makes and removes a file in the directory every 0.2 s while it lives.
class BusyDirectory {
 public:
  explicit BusyDirectory(const fs::path& directory) : child_(fork()) {
    if (child_ != 0) return;
    const fs::path file = directory / "busy.tmp";
    for (bool make = true;; make = !make) {
      if (make) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
      } else {
        unlink(file.c_str());
      }
      std::this_thread::sleep_for(kBusyPeriod);
    }
  }
  ~BusyDirectory() {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  BusyDirectory(const BusyDirectory&) = delete;
  BusyDirectory& operator=(const BusyDirectory&) = delete;

 private:
  pid_t child_;
};

void StampAhead(const fs::path& directory) {
  const timespec ahead[2] = {{std::time(nullptr) + kYear, 0}, {std::time(nullptr) + kYear, 0}};
  utimensat(AT_FDCWD, directory.c_str(), ahead, 0);
}

// The program started in the deepest level of a chain below the directory, by a shell that
// enters it one level at a time: the harness's own chdir takes the whole path.
harness::Options ProgramDeepIn(const fs::path& directory, const fs::path& state,
                               const test_support::DeepDirectory& deep) {
  harness::Options options = ProgramIn(directory, state);
  std::string enter;
  for (int level = 0; level < deep.depth(); ++level) enter += "cd -P " + deep.levelName() + " && ";
  options.arguments = {"-c", enter + "exec \"$0\"", options.program};
  options.program = "/bin/sh";
  return options;
}

// The program's system calls for the file find test, by name, from strace's full trace: its
// summary (-c) leaves out the calls that it has no name for (getxattrat, in strace 6.1).
// The menus' share is measured alone and taken off.
using CallCounts = std::map<std::string, long>;

CallCounts SystemCalls(const fs::path& directory, const fs::path& state, const std::string& keys) {
  const fs::path trace = state.parent_path() / "strace.txt";
  harness::Options options = ProgramIn(directory, state);
  options.arguments = {"-f", "-o", trace.string(), options.program};
  options.program = "/usr/bin/strace";
  {
    harness::Session session(options);
    OpenDosTestMenu(session);
    session.Type(keys);
    session.WaitExit(kProgramTimeout);
  }
  // One line per call, "PID name(...": a call that another thread's line interrupts goes on in a
  // "<... name resumed>" line, and signals and exits show as "---" and "+++" lines.
  CallCounts counts;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const std::size_t name = line.find_first_not_of("0123456789 ");
    if (name == std::string::npos || line[name] < 'a' || line[name] > 'z') continue;
    ++counts[line.substr(name, line.find('(', name) - name)];
  }
  return counts;
}

long Total(const CallCounts& counts) {
  long total = 0;
  for (const auto& [name, calls] : counts) total += calls;
  return total;
}

const NameShape& ShapeNamed(std::string_view label) {
  for (const NameShape& shape : test_support::NameShapes()) {
    if (shape.label == label) return shape;
  }
  return test_support::NameShapes().front();
}

// The processor time, user and system, of the children that have ended and been waited for.
double ChildProcessorMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto milliseconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
  return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

// Times a command whole, in time passed and in its processor time.
struct Timing {
  double wall = 0;
  double processor = 0;
};

template <class Run>
Timing Timed(Run run) {
  const double before = ChildProcessorMilliseconds();
  const double wall = run();
  return {wall, ChildProcessorMilliseconds() - before};
}

// The file find test and `ls -l`, both writing into a file, in turns after one run of each that is
// not counted, so that a change in the machine's speed touches both alike and neither pays for
// the writing out of the files just made: the medians of each in time passed and the ratio of
// each pair, and the same in processor time, which the load of a shared machine disturbs less.
void CompareIntoAFile(std::span<const int> sizes, int runs, const fs::path& stateDirectory) {
  std::printf("\nshort names: the file find test and ls -l, both into a file, %d runs of each in turns\n", runs);
  std::printf("%8s %12s %12s %10s %10s %10s %12s %12s %10s\n", "files", "find ms", "ls -l ms", "find/ls-l", "lowest",
              "highest", "find cpu ms", "ls cpu ms", "cpu ratio");
  const fs::path output = stateDirectory / "listing.txt";
  for (const int count : sizes) {
    const fs::path directory = MakeDirectory(test_support::NameShapes().front(), count);
    harness::Options options = ProgramIn(directory, stateDirectory / "state");
    options.stdoutFile = output;
    const std::string listing = "cd '" + directory.string() + "' && ls -l > '" + output.string() + "'";
    std::vector<Timing> finds;
    std::vector<Timing> listings;
    for (int run = -1; run < runs; ++run) {
      const Timing find = Timed([&] { return DosTest(options, '4').milliseconds; });
      const Timing list = Timed([&] { return ShellMilliseconds(listing); });
      if (run < 0) continue;
      finds.push_back(find);
      listings.push_back(list);
    }
    const auto figures = [&](double Timing::*figure) {
      std::vector<double> find, list, ratio;
      for (std::size_t i = 0; i < finds.size(); ++i) {
        find.push_back(finds[i].*figure);
        list.push_back(listings[i].*figure);
        ratio.push_back(find.back() / list.back());
      }
      const auto [lowest, highest] = std::minmax_element(ratio.begin(), ratio.end());
      return std::array<double, 5>{Median(find), Median(list), Median(ratio), *lowest, *highest};
    };
    const std::array<double, 5> wall = figures(&Timing::wall);
    const std::array<double, 5> processor = figures(&Timing::processor);
    std::printf("%8d %12.1f %12.1f %9.2fx %9.2fx %9.2fx %12.1f %12.1f %9.2fx\n", count, wall[0], wall[1], wall[2],
                wall[3], wall[4], processor[0], processor[1], processor[2]);
    std::fflush(stdout);
    fs::remove_all(directory);
  }
}

// Every figure but those into a file: the name shapes, the growth to a million names, the busy,
// stamped and deep directories and the system calls per file found.
void DirectoryFigures(std::span<const int> sizes, std::span<const int> growthSizes, const fs::path& state) {
  std::printf("file find test, from its key to the program's end, 80x25; ls -f | wc -l; ls -l into a terminal\n");
  std::printf("%-20s %8s %12s %10s %12s %12s %10s\n", "directory", "files", "find ms", "ls -f ms", "vs short",
              "ls -l ms", "find/ls-l");
  std::map<int, double> shortRow;
  std::map<int, fs::path> shortDirectory;
  const auto row = [&](const char* label, int count, const fs::path& directory) {
    const double find = DosTest(ProgramIn(directory, state), '4').milliseconds;
    const double lsF = ShellMilliseconds("cd '" + directory.string() + "' && ls -f | wc -l > /dev/null");
    const double lsL = ListingOnATerminal(directory);
    if (!shortRow.contains(count)) shortRow[count] = find;
    std::printf("%-20s %8d %12.1f %10.1f %11.2fx %12.1f %9.2fx\n", label, count, find, lsF, find / shortRow[count], lsL,
                find / lsL);
    std::fflush(stdout);
  };
  const std::span<const NameShape> shapes = test_support::NameShapes();
  for (const NameShape& shape : shapes) {
    for (const int count : sizes) {
      const fs::path directory = MakeDirectory(shape, count);
      row(shape.label, count, directory);
      if (&shape == &shapes.front()) {
        shortDirectory[count] = directory;
      } else {
        fs::remove_all(directory);
      }
    }
  }

  std::printf("\n%s names: the file find and the file name test, ls -l into a terminal, peak resident memory\n",
              kGrowthShape.data());
  std::printf("%8s %12s %10s %12s %12s %10s %10s %10s\n", "files", "find ms", "vs first", "names ms", "ls -l ms",
              "find/ls-l", "names/ls-l", "KiB/file");
  double firstFind = 0;
  for (const int count : growthSizes) {
    const fs::path directory = MakeDirectory(ShapeNamed(kGrowthShape), count);
    const TestRun find = DosTest(ProgramIn(directory, state), '4');
    const TestRun names = DosTest(ProgramIn(directory, state), '3');
    const double lsL = ListingOnATerminal(directory);
    if (firstFind == 0) firstFind = find.milliseconds;
    std::printf("%8d %12.1f %9.2fx %12.1f %12.1f %9.2fx %9.2fx %10.2f\n", count, find.milliseconds,
                find.milliseconds / firstFind, names.milliseconds, lsL, find.milliseconds / lsL,
                names.milliseconds / lsL, static_cast<double>(find.peakKib) / count);
    std::fflush(stdout);
    fs::remove_all(directory);
  }
  std::printf("\n");

  for (const int count : sizes) {
    const BusyDirectory busy(shortDirectory[count]);
    row("changed every 0.2 s", count, shortDirectory[count]);
  }
  for (const int count : sizes) {
    StampAhead(shortDirectory[count]);
    row("stamped a year ahead", count, shortDirectory[count]);
  }
  {
    char pattern[] = "/tmp/lbXXXXXX";
    const fs::path base = mkdtemp(pattern);
    {
      const test_support::DeepDirectory deep(base, kDeepLevels, kDeepNameLength);
      const fs::path deepest = fs::path("/proc/self/fd") / std::to_string(deep.fd());
      MakeFiles(deepest, shapes.front(), sizes.front());
      const double find = DosTest(ProgramDeepIn(base, state, deep), '4').milliseconds;
      std::printf("%-20s %8d %12.1f %36.2fx\n", "4,840 bytes deep", sizes.front(), find,
                  find / shortRow[sizes.front()]);
    }
    fs::remove_all(base);
  }

  const int largest = sizes.back();
  const CallCounts withTest = SystemCalls(shortDirectory[largest], state, "400");
  const CallCounts menusAlone = SystemCalls(shortDirectory[largest], state, "00");
  const long testCalls = Total(withTest) - Total(menusAlone);
  std::printf("\nsystem calls of the file find test of %d short names under strace: %ld, %.2f per file found\n",
              largest, testCalls, static_cast<double>(testCalls) / largest);
  std::printf("per file found:");
  for (const auto& [name, calls] : withTest) {
    const auto alone = menusAlone.find(name);
    const double perFile = static_cast<double>(calls - (alone != menusAlone.end() ? alone->second : 0)) / largest;
    if (perFile >= 0.01) std::printf(" %s %.2f", name.c_str(), perFile);
  }
  std::printf("\n");

  for (const auto& [count, directory] : shortDirectory) fs::remove_all(directory);
}

bool Asked(int argc, char** argv, std::string_view option) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == option) return true;
  }
  return false;
}

}  // namespace

// "--into-file": the comparison into a file alone.
int main(int argc, char** argv) {
  const bool shortMode = bench::ShortMode(argc, argv);
  const std::span<const int> sizes = shortMode ? std::span<const int>(kShortSizes) : std::span<const int>(kSizes);
  const std::span<const int> growthSizes =
      shortMode ? std::span<const int>(kShortSizes) : std::span<const int>(kGrowthSizes);
  const std::span<const int> intoFileSizes =
      shortMode ? std::span<const int>(kShortSizes) : std::span<const int>(kIntoFileSizes);
  char statePattern[] = "/tmp/lbstateXXXXXX";
  const fs::path stateDirectory = mkdtemp(statePattern);
  if (!Asked(argc, argv, "--into-file")) DirectoryFigures(sizes, growthSizes, stateDirectory / "state");
  CompareIntoAFile(intoFileSizes, shortMode ? 1 : kIntoFileRuns, stateDirectory);
  fs::remove_all(stateDirectory);
  return 0;
}
