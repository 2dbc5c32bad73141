// The program in a pseudo-terminal, told that it runs on one terminal or another, takes that
// terminal's key strings: the menu's echo shows the codes that arrived.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"
#include "tests/keyboard/decode_helpers.h"
#include "tests/support/temp_dir.h"

namespace {

struct Press {
  std::string bytes;
  std::string echo;  // what the CRT test menu's prompt row shows after " select... "
};

struct TerminalPresses {
  const char* term;
  std::vector<Press> presses;
};

constexpr int kPromptRow = 22;  // the CRT test menu's, which leaves the echo standing
constexpr int kEchoColumn = 12;

// The cells that UTF-8 text takes: one per character.
int Cells(std::string_view text) {
  int cells = 0;
  for (const char c : text) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return cells;
}

class KeyboardE2eTest : public testing::TestWithParam<TerminalPresses> {
 protected:
  void SetUp() override {
    harness::Options options = harness::ProgramOptions();
    options.workingDirectory = work_.path();
    options.environment["TERM"] = GetParam().term;
    options.environment["KALVINOR_SPEAKER"] = "off";
    options.environment["KALVINOR_STATE"] = work_.Path("machine-state");
    session_.emplace(options);
    ASSERT_TRUE(session_->WaitForTextOnRow(" select... ", 10)) << session_->Dump();
    ASSERT_TRUE(session_->WaitQuiet()) << session_->Dump();
    session_->Type("1");
    ASSERT_TRUE(session_->WaitForTextOnRow(" select... ", kPromptRow)) << session_->Dump();
    ASSERT_TRUE(session_->WaitQuiet()) << session_->Dump();
  }
  void TearDown() override { session_.reset(); }

  test_support::TempDir work_{"kalvinor-keys-"};
  std::optional<harness::Session> session_;
};

TEST_P(KeyboardE2eTest, TheTerminalsKeyStringsArriveAsThePcsCodes) {
  for (const Press& press : GetParam().presses) {
    SCOPED_TRACE("typed: " + crt::keyboard::Printable(press.bytes));
    session_->Type(press.bytes);
    ASSERT_TRUE(session_->WaitQuiet()) << session_->Dump();
    EXPECT_EQ(session_->Screen().Text(kEchoColumn, kPromptRow, Cells(press.echo)), press.echo) << session_->Dump();
  }
  session_->Type("0");
  ASSERT_TRUE(session_->WaitForTextOnRow(" select... ", 10)) << session_->Dump();
  ASSERT_TRUE(session_->WaitQuiet()) << session_->Dump();
  session_->Type("0");
  EXPECT_EQ(session_->WaitExit(), harness::Exited(0));
}

void PrintTo(const TerminalPresses& terminal, std::ostream* out) { *out << terminal.term; }

INSTANTIATE_TEST_SUITE_P(
    Terminals, KeyboardE2eTest,
    testing::Values(TerminalPresses{"linux",
                                    {{"\033[[A", ">> ;  <59>  "},           // F1
                                     {"\033[25~", ">> V  <86>  "},          // Shift-F3
                                     {"\033[1~", ">> G  <71>  "},           // Home
                                     {"\033\t", ">> Ñ  <165>  "},           // Alt-Tab, whatever terminfo says
                                     {"\033[[B\033[4~", ">> O  <79>  "}}},  // F2 and End typed together
                    TerminalPresses{"rxvt-unicode",
                                    {{"\033[11~", ">> ;  <59>  "},       // F1
                                     {"\033Od", ">> s  <115>  "},        // Ctrl-Left
                                     {"\033\033[12~", ">> i  <105>  "},  // Alt-F2
                                     {"\033[7^", ">> w  <119>  "}}},     // Ctrl-Home
                    TerminalPresses{"xterm-256color",
                                    {{"\033[1;5F", ">> u  <117>  "},        // Ctrl-End
                                     {"\033[21;2~", ">> ]  <93>  "},        // Shift-F10
                                     {"\033[99~z", "z  <122>  "},           // an unknown sequence, then z
                                     {"\xc3\xa9", "\xc3\xa9  <130>  "}}}),  // e acute, in code page 437
    [](const testing::TestParamInfo<TerminalPresses>& test) { return crt::keyboard::TestNameOf(test.param.term); });

}  // namespace
