// The ends of a program on the run-time library, run in a real process of their own: the run-time
// stop's message and exit code, the normal end, and the signals. Each way out must restore.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

constexpr int kMarkerHandle = 3;

struct Outcome {
  int status = 0;
  std::string output;   // standard output
  std::string markers;  // what the hooks reported, in order
};

std::string ReadAll(int fd) {
  std::string text;
  char chunk[512];
  ssize_t count;
  while ((count = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(count));
  return text;
}

// Runs the probe with the given way out; its standard output goes to a pipe, or to the file when
// one is named.
Outcome RunProbe(const std::string& way, const std::string& outputFile = "") {
  int output[2];
  int markers[2];
  if (pipe2(output, O_CLOEXEC) != 0 || pipe2(markers, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outputFile.empty()) {
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_adddup2(&actions, markers[1], kMarkerHandle);
  std::string program = RUNTIME_PROBE;
  char* argv[] = {program.data(), const_cast<char*>(way.c_str()), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  close(markers[1]);
  Outcome outcome;
  if (spawned == 0) {
    outcome.output = ReadAll(output[0]);
    outcome.markers = ReadAll(markers[0]);
    waitpid(child, &outcome.status, 0);
  }
  close(output[0]);
  close(markers[0]);
  return outcome;
}

int ExitCode(const Outcome& outcome) { return WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1; }

// The place "SSSS:OOOO" of a run-time stop's message as one number.
long Place(const std::string& message) {
  const std::size_t at = message.find(" at ");
  if (at == std::string::npos) return -1;
  return std::stol(message.substr(at + 4, 4), nullptr, 16) * 0x10000 +
         std::stol(message.substr(at + 9, 4), nullptr, 16);
}

TEST(RuntimeStopTest, FailedCheckWritesTheMessageAndEndsWithItsNumber) {
  struct Case {
    const char* way;
    int code;
  };
  // clang-format off
  const Case cases[] = {
      {"add16", 215}, {"sub16", 215},  {"mul16", 215},           {"mulu16", 215},
      {"tobyte", 201}, {"tobyte-negative", 201}, {"toint16", 201},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Outcome outcome = RunProbe(c.way);
    const std::regex message("Runtime error " + std::to_string(c.code) + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
    EXPECT_TRUE(std::regex_match(outcome.output, message)) << c.way << ": \"" << outcome.output << "\"";
    EXPECT_EQ(ExitCode(outcome), c.code) << c.way;
    EXPECT_EQ(outcome.markers, "FR") << c.way;
  }
}

TEST(RuntimeStopTest, PlaceIsTheFailedCallSiteWithinTheImage) {
  const Outcome first = RunProbe("add16");
  const Outcome again = RunProbe("add16");
  const Outcome elsewhere = RunProbe("add16-elsewhere");
  EXPECT_EQ(Place(first.output), Place(again.output)) << "the same on every run of one build";
  EXPECT_NE(Place(first.output), Place(elsewhere.output)) << "each call site has its own place";
  struct stat image {};
  ASSERT_EQ(stat(RUNTIME_PROBE, &image), 0);
  EXPECT_GT(Place(first.output), 0);
  EXPECT_LT(Place(first.output), image.st_size) << "relative to the start of the program image";
}

TEST(RuntimeStopTest, HaltWritesOutADiskFileStandardOutput) {
  test_support::TempDir dir("kr");
  const std::string file = dir.Path("out.txt");
  const Outcome outcome = RunProbe("halt", file);
  EXPECT_EQ(ExitCode(outcome), 3);
  EXPECT_EQ(outcome.markers, "FR");
  std::ifstream written(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "line\r\nheld");
}

// A signal that asks for the end ends at the next wait as a normal end does, the disk file
// written out, then by the signal (255 after Ctrl-C); a crash only restores and loses what was
// held; a broken pipe or a file past its limit does not end the program.
TEST(RuntimeStopTest, SignalsRestoreAndEndTheProgram) {
  struct Case {
    const char* way;
    int exitCode;  // -1: ended by the signal instead
    int signal;
    const char* written;
    const char* markers;
  };
  const Case cases[] = {
      {"sigint", 255, 0, "held", "FR"},
      {"sigterm", -1, SIGTERM, "held", "FR"},
      {"sighup", -1, SIGHUP, "held", "FR"},
      {"sigquit", -1, SIGQUIT, "held", "FR"},
      {"sigusr1", -1, SIGUSR1, "held", "FR"},
      {"sigalrm", -1, SIGALRM, "held", "FR"},
      {"sigrtmin", -1, SIGRTMIN, "held", "FR"},
      {"sigsegv", -1, SIGSEGV, "", "R"},
      {"sigabrt", -1, SIGABRT, "", "R"},
      {"sigterm-no-wait", -1, SIGTERM, "", "R"},
      {"sigpipe", 4, 0, "", "FR"},
      {"sigxfsz", 4, 0, "", "FR"},
  };
  test_support::TempDir dir("ks");
  const std::string file = dir.Path("out.txt");
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = RunProbe(c.way, file);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.way;
    if (c.exitCode >= 0) {
      EXPECT_EQ(ExitCode(outcome), c.exitCode) << c.way;
    } else {
      ASSERT_TRUE(WIFSIGNALED(outcome.status)) << c.way << " status " << outcome.status;
      EXPECT_EQ(WTERMSIG(outcome.status), c.signal) << c.way;
    }
    std::ifstream written(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), c.written) << c.way;
    EXPECT_EQ(outcome.markers, c.markers) << c.way << ": restored once, after the final update";
  }
}

}  // namespace
