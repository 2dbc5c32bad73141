// Each key's answer reaches the terminal in one write, the echo together with what follows it:
// the program's write calls are counted from the kernel's figures for its process.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/program/program_test.h"

namespace program_tests {
namespace {

using WritesPerKeyTest = ProgramTest;

// Keys whose answers take far less than the 20 ms after which long output is written out, and
// the sound test, whose tones sit between its two writes: the echo goes out as the first tone
// starts, the menu after the last. Left out: the answers that pause between lines, run programs
// or write the machine's state file, since each of those waits and file writes is a write of its
// own, and those that look names up on the host, whose time depends on the host's PATH and
// directories.
struct Step {
  const char* key;
  const char* answer;
  long writes = 1;
};
constexpr Step kSteps[] = {
    {"1", "the CRT test menu"},
    {"1", "the screen test"},
    {"2", "the window test"},
    {"4", "the character table"},
    {"8", "the cursor test's first prompt"},
    {"x", "the cursor test's second prompt"},
    {"y", "the cursor test's third prompt"},
    {"z", "the cursor test's end and the menu"},
    {"9", "the sound test", 2},
    {"7", "a key that selects nothing"},
    {"0", "the main menu"},
    {"2", "the DOS test menu"},
    {"2", "the environment test"},
    {"6", "the interrupt test"},
    {"9", "a key that selects nothing"},
    {"0", "the main menu"},
};

TEST_F(WritesPerKeyTest, EveryAnswerIsOneWrite) {
  if (harness::kUnderSanitizers) {
    GTEST_SKIP() << "the sanitizers' runtime makes write calls of its own (its memory probes), "
                    "which the kernel counts with the program's";
  }
  Start();
  WaitForMainMenu();
  // The batch of queries goes out, and is answered, before anything is drawn.
  EXPECT_EQ(session->WriteCalls(), 2) << "the start-up queries, then the first menu whole";
  for (const Step& step : kSteps) {
    const long before = session->WriteCalls();
    Press(step.key);
    // The sound test's pauses between its writes are longer than the quiet that ends a wait.
    const auto deadline = std::chrono::steady_clock::now() + harness::kDefaultTimeout / 5;
    while (session->WriteCalls() - before < step.writes && std::chrono::steady_clock::now() < deadline) {
      session->WaitQuiet();
    }
    EXPECT_EQ(session->WriteCalls() - before, step.writes) << step.answer << "\n" << Dump();
  }
}

}  // namespace
}  // namespace program_tests
