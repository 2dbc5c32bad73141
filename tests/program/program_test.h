#pragma once
// The program under test in a pseudo-terminal: each test gets a working directory and a state file
// of its own, and the speaker stays silent unless the test wants it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "harness/harness.h"

namespace program_tests {

class ProgramTest : public ::testing::Test {
 public:  // the tests' free helper functions drive the fixture too
  void SetUp() override;
  void TearDown() override;

  // Options that start the program on a terminal of the given size in the test's directory.
  harness::Options Options(int columns = 80, int rows = 25) const;
  // The options, to run the program as an unprivileged user when the tests run as the superuser,
  // whom no permission binds; unchanged otherwise. Call it once the fixture's files are made.
  harness::Options AsUnprivilegedUser(harness::Options options) const;
  harness::Session& Start(const harness::Options& options);
  harness::Session& Start() { return Start(Options()); }

  // Waits until the main menu waits for its key.
  void WaitForMainMenu();
  // From the main menu into a test menu ("1" or "2"), until it waits for its key.
  void EnterMenu(char key, int selectRow = 22);
  // Types a key and waits until the program has drawn what follows.
  void Press(std::string_view bytes);
  void PressKey(std::string_view name);
  void WaitForAnswer(std::size_t outputBefore);

  const harness::Screen& Screen() { return session->Screen(); }
  std::string Row(int row) { return Screen().RowText(row); }
  // `length` cells of a row, exactly.
  std::string Text(int column, int row, int length) { return Screen().Text(column, row, length); }
  std::string Dump() { return session->Dump(); }

  // Reads a file whole, bytes as they are.
  static std::string ReadFile(const std::filesystem::path& path);
  static void WriteFile(const std::filesystem::path& path, std::string_view bytes);

  std::filesystem::path work;  // the test's fixture directory; the program runs in work/work
  std::string dosWork;         // work in the old system's terms
  std::unique_ptr<harness::Session> session;
};

}  // namespace program_tests
