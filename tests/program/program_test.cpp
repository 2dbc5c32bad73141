#include "tests/program/program_test.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/unprivileged_user.h"

namespace program_tests {
namespace {

// Runs a program as another user (util-linux, which every Debian system has).
constexpr char kSetpriv[] = "/usr/bin/setpriv";

}  // namespace

void ProgramTest::SetUp() {
  // A valid 8.3 name directly under /tmp, so that the old system's names of the fixture paths are
  // known: /tmp/kvNNNNNN is C:\TMP\KVNNNNNN.
  static int testsInThisProcess = 0;
  const int number = (getpid() * 100 + testsInThisProcess++) % 1'000'000;
  char name[16];
  std::snprintf(name, sizeof name, "kv%06d", number);
  work = std::filesystem::path("/tmp") / name;
  dosWork = std::string("C:\\TMP\\") + "KV" + (name + 2);
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work / "work");
}

void ProgramTest::TearDown() {
  session.reset();
  std::filesystem::remove_all(work);
}

harness::Options ProgramTest::Options(int columns, int rows) const {
  harness::Options options = harness::ProgramOptions();
  options.columns = columns;
  options.rows = rows;
  options.workingDirectory = work / "work";
  options.environment["KALVINOR_SPEAKER"] = "off";
  options.environment["KALVINOR_STATE"] = (work / "machine-state").string();
  return options;
}

harness::Options ProgramTest::AsUnprivilegedUser(harness::Options options) const {
  if (geteuid() != 0) return options;
  // The user owns the fixture directory and runs a copy of the program from it: the build folder
  // may lie where that user cannot reach it.
  const test_support::UnprivilegedUser user = test_support::Nobody();
  const std::filesystem::path program = work / "kalvinor";
  std::filesystem::copy_file(options.program, program);
  const auto giveAway = [&](const std::filesystem::path& path) {
    if (lchown(path.c_str(), user.uid, user.gid) != 0) throw std::runtime_error("cannot give the fixture away");
  };
  giveAway(work);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(work)) giveAway(entry.path());
  const auto option = [](std::string name, unsigned id) { return name += std::to_string(id); };
  const std::vector<std::string> becomeTheUser = {option("--reuid=", user.uid), option("--regid=", user.gid),
                                                  "--clear-groups", "--", program.string()};
  options.arguments.insert(options.arguments.begin(), becomeTheUser.begin(), becomeTheUser.end());
  options.program = kSetpriv;
  return options;
}

harness::Session& ProgramTest::Start(const harness::Options& options) {
  session = std::make_unique<harness::Session>(options);
  return *session;
}

void ProgramTest::WaitForMainMenu() {
  ASSERT_TRUE(session->WaitForTextOnRow(" select... ", 10)) << Dump();
  ASSERT_TRUE(session->WaitQuiet()) << Dump();
}

void ProgramTest::EnterMenu(char key, int selectRow) {
  session->Type(std::string(1, key));
  ASSERT_TRUE(session->WaitFor([&](const harness::Screen& screen) {
    return screen.RowText(1).find(key == '1' ? "--- CRT-Test ---" : "--- DOS-Test ---") != std::string::npos &&
           screen.Text(1, selectRow, 11) == " select... ";
  })) << Dump();
  ASSERT_TRUE(session->WaitQuiet()) << Dump();
}

void ProgramTest::WaitForAnswer(std::size_t outputBefore) {
  // A busy machine may take longer than the quiet time to answer a key at all: wait for the first
  // bytes of the answer, then for the end of it. A key whose answer changes nothing on the screen
  // sends nothing, and only costs the short wait.
  session->WaitFor([&](const harness::Screen&) { return session->Output().size() > outputBefore; },
                   harness::kDefaultTimeout / 5);
  ASSERT_TRUE(session->WaitQuiet()) << Dump();
}

void ProgramTest::Press(std::string_view bytes) {
  const std::size_t before = session->Output().size();
  session->Type(bytes);
  WaitForAnswer(before);
}

void ProgramTest::PressKey(std::string_view name) {
  const std::size_t before = session->Output().size();
  session->Key(name);
  WaitForAnswer(before);
}

std::string ProgramTest::ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void ProgramTest::WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace program_tests
