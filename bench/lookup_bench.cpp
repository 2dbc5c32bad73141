// Lookups on big and busy directories: the file find test of the program itself, run in a
// pseudo-terminal from its key to its end, on directories of 1,000, 10,000 and 100,000 ".exe"
// files of three name shapes, next to `ls -f | wc -l` and `ls -l` on a terminal of the same
// size in the same directory; then the same on a directory that another process changes every
// 0.2 s and on one stamped a year ahead; then the system calls per file found, under strace.
// Prints figures, asserts nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harness/harness.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kSizes[] = {1'000, 10'000, 100'000};
constexpr auto kProgramTimeout = 300s;
constexpr auto kBusyPeriod = 200ms;
constexpr std::time_t kYear = 365 * 24 * 3600;

struct Shape {
  const char* label;
  std::function<std::string(int)> name;
};

// The i-th name of a shape: six digits of i between a prefix and a suffix.
std::string Numbered(std::string_view prefix, int i, std::string_view suffix) {
  std::string name(prefix);
  name.append(std::to_string(1'000'000 + i), 1);
  name += suffix;
  return name;
}

const Shape kShapes[] = {
    {"short names", [](int i) { return Numbered("f", i, ".exe"); }},
    {"long, one prefix", [](int i) { return Numbered("longprefix_", i, ".exe"); }},
    {"long, distinct", [](int i) { return Numbered("", i, "_distinct_name.exe"); }},
};

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

fs::path MakeDirectory(const Shape& shape, int count) {
  char pattern[] = "/tmp/lbXXXXXX";
  const fs::path directory = mkdtemp(pattern);
  for (int i = 0; i < count; ++i) {
    const int fd = open((directory / shape.name(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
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

// From the key that starts the file find test to the program's end: the test, the menu after it
// and the two keys that leave, which cost next to nothing beside it.
double FindTestMilliseconds(const harness::Options& options) {
  harness::Session session(options);
  OpenDosTestMenu(session);
  const auto start = Clock::now();
  session.Type("400");
  session.WaitExit(kProgramTimeout);
  return Milliseconds(Clock::now() - start);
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

}  // namespace

int main() {
  char statePattern[] = "/tmp/lbstateXXXXXX";
  const fs::path stateDirectory = mkdtemp(statePattern);
  const fs::path state = stateDirectory / "state";

  std::printf("file find test, from its key to the program's end, 80x25; ls -f | wc -l; ls -l into a terminal\n");
  std::printf("%-20s %8s %12s %10s %12s %12s %10s\n", "directory", "files", "find ms", "ls -f ms", "vs short",
              "ls -l ms", "find/ls-l");
  std::map<int, double> shortRow;
  std::map<int, fs::path> shortDirectory;
  const auto row = [&](const char* label, int count, const fs::path& directory) {
    const double find = FindTestMilliseconds(ProgramIn(directory, state));
    const double lsF = ShellMilliseconds("cd '" + directory.string() + "' && ls -f | wc -l > /dev/null");
    const double lsL = ListingOnATerminal(directory);
    if (!shortRow.contains(count)) shortRow[count] = find;
    std::printf("%-20s %8d %12.1f %10.1f %11.2fx %12.1f %9.2fx\n", label, count, find, lsF, find / shortRow[count],
                lsL, find / lsL);
    std::fflush(stdout);
  };
  for (const Shape& shape : kShapes) {
    for (const int count : kSizes) {
      const fs::path directory = MakeDirectory(shape, count);
      row(shape.label, count, directory);
      if (&shape == &kShapes[0]) {
        shortDirectory[count] = directory;
      } else {
        fs::remove_all(directory);
      }
    }
  }
  for (const int count : kSizes) {
    const BusyDirectory busy(shortDirectory[count]);
    row("changed every 0.2 s", count, shortDirectory[count]);
  }
  for (const int count : kSizes) {
    StampAhead(shortDirectory[count]);
    row("stamped a year ahead", count, shortDirectory[count]);
  }

  const int largest = kSizes[std::size(kSizes) - 1];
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
  fs::remove_all(stateDirectory);
  return 0;
}
