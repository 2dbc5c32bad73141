// Every key of the PC's keyboard that a real terminal sends, pressed in that terminal under Xvfb
// with real key events, reaches the program's menus as the PC's code: the echoes are read from
// the program's redirected standard output. No key ends the program but Ctrl-C and the menus'
// own "0" and Esc.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/keyboard/decode_helpers.h"
#include "tests/realterm/program_in_terminal.h"
#include "tests/realterm/terminal_key_table.h"
#include "tests/support/temp_dir.h"

namespace realterm {
namespace {

using crt::keyboard::Printable;

// The longest wait for a key's echo; it ends as soon as the echo is there.
constexpr harness::Duration kEchoLimit(5'000 * harness::kSlowdown);
constexpr harness::Duration kStartLimit(30'000 * harness::kSlowdown);

// After every key, this one: everything written before its echo belongs to the key before it, so
// that a key that arrives as two keys, or as one and the tail of a sequence, shows whole.
const std::string kMarker = "x";
const std::string kMarkerEcho = EchoOf({false, 'x'});

enum class Menu { Main, Crt, Dos };

constexpr int kEsc = 27;
constexpr int kZero = '0';
constexpr int kOne = '1';
constexpr int kTwo = '2';

bool Leaves(int code) { return code == kEsc || code == kZero; }

// The codes of the echoes in a piece of output.
std::vector<int> CodesIn(const std::string& output) {
  static const std::regex kEcho("  <([0-9]{1,3})>  ");
  std::vector<int> out;
  for (std::sregex_iterator it(output.begin(), output.end(), kEcho), end; it != end; ++it) {
    out.push_back(std::stoi((*it)[1]));
  }
  return out;
}

// Whether output ends with a whole echo (the ">> " of an extended key is written first, alone).
bool EndsWithEcho(const std::string& output, std::size_t from) {
  return output.size() > from && output.ends_with(">  ");
}

class RealTerminalKeysTest : public testing::TestWithParam<EmulatorInfo> {
 protected:
  void SetUp() override {
    display_.emplace(work_.path() / "display.log");
    Environment environment = With(TerminalEnvironment(work_.path()), "KALVINOR_SPEAKER", "off");
    environment = With(environment, "KALVINOR_STATE", work_.Path("machine-state"));
    program_.emplace(*display_, GetParam().id, KALVINOR_PROGRAM_PATH, environment, work_.path());
    ASSERT_TRUE(WaitForProgram()) << program_->Window().Log();
  }

  // Until the program takes keys: it answers the marker. What it wrote so far is then read.
  bool WaitForProgram() {
    const bool answers = WaitUntil(
        [&] {
          const std::size_t before = program_->Output().size();
          program_->Window().Press(kMarker);
          return WaitUntil([&] { return program_->Output().size() > before; }, kEchoLimit / 5);
        },
        kStartLimit);
    // A marker that the terminal held until the program started may still come.
    WaitUntil([] { return false; }, harness::Duration(200));
    read_ = program_->Output().size();
    return answers;
  }

  // Presses the key and returns what the program wrote for it, up to the marker's echo.
  std::string Press(const std::string& key) {
    const std::size_t exits = program_->Exits().size();
    program_->Window().Press(key);
    WaitUntil(
        [&] {
          return EndsWithEcho(program_->Output(), read_) || program_->Exits().size() > exits;
        },
        kEchoLimit);
    if (program_->Exits().size() > exits) {
      ADD_FAILURE() << key << " ended the program";
      WaitForProgram();
      menu_ = Menu::Main;
      return "(the program ended)";
    }
    program_->Window().Press(kMarker);
    WaitUntil([&] { return program_->Output().ends_with(kMarkerEcho); }, kEchoLimit);
    const std::string output = program_->Output();
    std::string got = output.substr(read_);
    if (got.ends_with(kMarkerEcho)) got.resize(got.size() - kMarkerEcho.size());
    read_ = output.size();
    for (const int code : CodesIn(got)) Follow(code);
    return got;
  }

  // Where the menus are after a key with this code (the marker selects nothing anywhere).
  void Follow(int code) {
    if (Leaves(code)) {
      menu_ = Menu::Main;  // from the main menu the program ends, and starts again
    } else if (menu_ == Menu::Main && code == kOne) {
      menu_ = Menu::Crt;
    } else if (menu_ == Menu::Main && code == kTwo) {
      menu_ = Menu::Dos;
    } else if (menu_ != Menu::Main && code >= kOne && code <= '9') {
      FAIL() << "a test was started by the code " << code;
    }
  }

  // To the CRT test menu for a key that leaves a menu, so that it returns to the main menu
  // rather than ending the program; to the main menu for every other key.
  void GoToMenuFor(int code) {
    const Menu wanted = Leaves(code) ? Menu::Crt : Menu::Main;
    if (menu_ != Menu::Main && menu_ != wanted) {
      EXPECT_EQ(Printable(Press("0")), Printable(EchoOf({false, kZero})));
    }
    if (menu_ != wanted) {
      EXPECT_EQ(Printable(Press("1")), Printable(EchoOf({false, kOne})));
    }
  }

  test_support::TempDir work_{"kt"};
  std::optional<VirtualDisplay> display_;
  std::optional<ProgramInTerminal> program_;
  std::size_t read_ = 0;  // how much of the output has been read
  Menu menu_ = Menu::Main;
};

TEST_P(RealTerminalKeysTest, EveryKeyThatTheTerminalSendsArrivesAsThePcsCode) {
  for (const KeyRow& row : KeyTable()) {
    const Expectation expected = Expect(row, GetParam().id);
    if (!expected.typed) continue;
    GoToMenuFor(expected.pc.code);
    ASSERT_FALSE(HasFatalFailure());
    const std::string key(row.key);
    EXPECT_EQ(Printable(Press(key)), Printable(EchoOf(expected.pc))) << "key " << key;
    ASSERT_FALSE(HasFatalFailure());
  }
  // Only the menus' "0" and Ctrl-C end the program.
  GoToMenuFor('x');
  program_->Window().Press("0");
  ASSERT_TRUE(WaitUntil([&] { return !program_->Exits().empty(); }, kEchoLimit));
  ASSERT_TRUE(WaitForProgram());
  program_->LastRun();
  program_->Window().Press("ctrl+c");
  ASSERT_TRUE(WaitUntil([&] { return program_->Exits().size() >= 2; }, kEchoLimit));
  EXPECT_EQ(program_->Exits(), (std::vector<int>{0, 255}));
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalKeysTest, testing::ValuesIn(kEmulators),
                         [](const testing::TestParamInfo<EmulatorInfo>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace realterm
