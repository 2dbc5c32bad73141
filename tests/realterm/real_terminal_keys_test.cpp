// Every key of the PC's keyboard that a real terminal sends, pressed in that terminal under Xvfb
// with real key events, reaches the program's menus as the PC's code: with standard output
// redirected, the echoes are read from it, byte for byte; with standard output on the terminal,
// from the CRT test menu's prompt row, where each echo stays. No key ends the program but
// Ctrl-C and the menus' own "0" and Esc, and nothing of the terminal's answers to the program's
// start-up queries reaches a menu.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "harness/screen.h"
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
// How long a marker that the terminal held until the program started may take to show.
constexpr harness::Duration kStragglerWait(200);

// After every key, this one: everything written before its echo belongs to the key before it, so
// that a key that arrives as two keys, or as one and the tail of a sequence, shows whole.
const std::string kMarker = "x";
const std::string kMarkerEcho = EchoOf({false, 'x'});

constexpr int kEsc = 27;
constexpr int kZero = '0';
constexpr int kOne = '1';
constexpr int kTwo = '2';
constexpr int kNine = '9';

// Where the echo shows on the screen: behind the CRT test menu's " select... ".
constexpr int kMainPromptRow = 10;
constexpr int kCrtPromptRow = 22;
constexpr int kEchoColumn = 12;
constexpr std::string_view kPrompt = " select... ";

enum class Menu { kMain, kCrt, kDos };

bool Leaves(int code) { return code == kEsc || code == kZero; }
// Codes whose echo does not stand on the prompt row: the menu that a digit or Esc leads to clears
// it at once, or a test draws over it, and the screen writer acts on bell, backspace, line feed
// and carriage return. The redirected run checks them.
bool EchoMoves(int code) {
  constexpr int kActedOn[] = {7, 8, 10, 13};
  return code == kEsc || (code >= kZero && code <= kNine) ||
         std::find(std::begin(kActedOn), std::end(kActedOn), code) != std::end(kActedOn);
}

// The codes of the echoes in a piece of output.
std::vector<int> CodesIn(const std::string& output) {
  static const std::regex kEcho("  <([0-9]{1,3})>  ");
  std::vector<int> out;
  for (std::sregex_iterator it(output.begin(), output.end(), kEcho), end; it != end; ++it) {
    out.push_back(std::stoi((*it)[1]));
  }
  return out;
}

std::vector<std::string> PrintableAll(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& text : texts) out.push_back(Printable(text));
  return out;
}

// The text without every copy of `piece` in it.
std::string Without(std::string text, const std::string& piece) {
  for (std::size_t at; (at = text.find(piece)) != std::string::npos;) text.erase(at, piece.size());
  return text;
}

using Param = std::tuple<EmulatorInfo, StandardOutput>;

class RealTerminalKeysTest : public testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    display_.emplace(work_.path() / "display.log");
    Environment environment = With(TerminalEnvironment(work_.path()), "KALVINOR_SPEAKER", "off");
    environment = With(environment, "KALVINOR_STATE", work_.Path("machine-state"));
    program_.emplace(*display_, std::get<0>(GetParam()).id, KALVINOR_PROGRAM_PATH, std::get<1>(GetParam()), environment,
                     work_.path());
    ASSERT_TRUE(WaitForProgram()) << program_->Window().Log();
  }

  bool Redirected() const { return std::get<1>(GetParam()) == StandardOutput::kRedirected; }

  // Until the program takes keys. Redirected: it answers the marker, and nothing but marker
  // echoes came before. On the terminal: it shows the CRT test menu, where echoes stay.
  bool WaitForProgram() {
    menu_ = Menu::kMain;
    read_ = program_->Output().size();  // all that the runs before wrote
    if (!Redirected()) {
      const bool shown =
          WaitUntil([&] { return program_->NextRunStarted() && Shows(kPrompt, 1, kMainPromptRow); }, kStartLimit);
      program_->Window().Press("1");
      menu_ = Menu::kCrt;
      return shown && program_->Window().AwaitKeys([&] { return Shows(kPrompt, 1, kCrtPromptRow); }, kEchoLimit);
    }
    const bool answers = WaitUntil(
        [&] {
          const std::size_t before = program_->Output().size();
          program_->Window().Press(kMarker);
          return WaitUntil([&] { return program_->Output().size() > before; }, kEchoLimit / 5);
        },
        kStartLimit);
    WaitUntil([] { return false; }, kStragglerWait);
    const std::string output = program_->Output();
    EXPECT_EQ(Printable(Without(output.substr(read_), kMarkerEcho)), "") << "what came before the first key";
    read_ = output.size();
    return answers;
  }

  // Whether the program's screen shows the code page 437 text at a place.
  bool Shows(std::string_view text, int column, int row) {
    harness::Screen screen(kColumns, kRows);
    screen.Feed(program_->Output());
    std::string shown = screen.RowCp437(row);
    shown.resize(kColumns, ' ');
    return shown.substr(static_cast<std::size_t>(column - 1), text.size()) == text;
  }

  // Presses the key and returns what the program wrote for it: redirected, everything up to the
  // marker's echo; on the terminal, the echo on the prompt row when it is one of those expected,
  // else what the row shows there at the end of the wait.
  std::string Press(const std::string& key, const std::vector<std::string>& expected) {
    const std::size_t exits = program_->Exits().size();
    program_->Window().Press(key);
    const auto echoed = [&] {
      if (!Redirected()) {
        return std::any_of(expected.begin(), expected.end(),
                           [&](const std::string& echo) { return Shows(echo, kEchoColumn, kCrtPromptRow); });
      }
      const std::string output = program_->Output();
      return output.size() > read_ && output.ends_with(">  ");  // not the ">> " alone
    };
    program_->Window().AwaitKeys([&] { return echoed() || program_->Exits().size() > exits; }, kEchoLimit);
    if (program_->Exits().size() > exits) {
      WaitForProgram();
      return "(the program ended)";
    }
    if (!Redirected()) {
      harness::Screen screen(kColumns, kRows);
      screen.Feed(program_->Output());
      std::string got = screen.RowCp437(kCrtPromptRow);
      got.resize(kColumns, ' ');
      program_->Window().Press(kMarker);
      program_->Window().AwaitKeys([&] { return Shows(kMarkerEcho, kEchoColumn, kCrtPromptRow); }, kEchoLimit);
      const auto echo = std::find_if(expected.begin(), expected.end(), [&](const std::string& candidate) {
        return got.compare(kEchoColumn - 1, candidate.size(), candidate) == 0;
      });
      return got.substr(kEchoColumn - 1, (echo != expected.end() ? *echo : expected.front()).size());
    }
    program_->Window().Press(kMarker);
    program_->Window().AwaitKeys([&] { return program_->Output().ends_with(kMarkerEcho); }, kEchoLimit);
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
      menu_ = Menu::kMain;  // from the main menu the program ends, and starts again
    } else if (menu_ == Menu::kMain && code == kOne) {
      menu_ = Menu::kCrt;
    } else if (menu_ == Menu::kMain && code == kTwo) {
      menu_ = Menu::kDos;
    } else if (menu_ != Menu::kMain && code >= kOne && code <= kNine) {
      FAIL() << "a test was started by the code " << code;
    }
  }

  // Redirected: to the CRT test menu for a key that leaves a menu, so that it returns to the
  // main menu rather than ending the program; to the main menu for every other key.
  void GoToMenuFor(int code) {
    const Menu wanted = Leaves(code) ? Menu::kCrt : Menu::kMain;
    const std::string zero = EchoOf({false, kZero});
    const std::string one = EchoOf({false, kOne});
    if (menu_ != Menu::kMain && menu_ != wanted) {
      EXPECT_EQ(Printable(Press("0", {zero})), Printable(zero));
    }
    if (menu_ != wanted) {
      EXPECT_EQ(Printable(Press("1", {one})), Printable(one));
    }
  }

  // The echoes that the key may bring in this window: its own, or, for a key that the terminal
  // sends in one of two ways chosen for each window, both until the window has shown its way.
  std::vector<std::string> EchoesFor(const Expectation& expected) const {
    if (!expected.otherwise) return {EchoOf(expected.pc)};
    if (!windowSendsOtherwise_) return {EchoOf(expected.pc), EchoOf(*expected.otherwise)};
    return {EchoOf(*windowSendsOtherwise_ ? *expected.otherwise : expected.pc)};
  }

  test_support::TempDir work_{"kt"};
  std::optional<VirtualDisplay> display_;
  std::optional<ProgramInTerminal> program_;
  std::size_t read_ = 0;  // how much of the redirected output has been read
  Menu menu_ = Menu::kMain;
  // Which of its two ways the window sends the keys that it sends in either (Passing::kDistinctOrSameAs).
  std::optional<bool> windowSendsOtherwise_;
};

TEST_P(RealTerminalKeysTest, EveryKeyThatTheTerminalSendsArrivesAsThePcsCode) {
  for (const KeyRow& row : KeyTable()) {
    const Expectation expected = Expect(row, std::get<0>(GetParam()).id);
    if (!expected.typed || (!Redirected() && EchoMoves(expected.pc.code))) continue;
    if (Redirected()) GoToMenuFor(expected.pc.code);
    ASSERT_FALSE(HasFatalFailure());
    const std::string key(row.key);
    const std::vector<std::string> echoes = EchoesFor(expected);
    const std::string got = Press(key, echoes);
    EXPECT_THAT(Printable(got), testing::AnyOfArray(PrintableAll(echoes))) << "key " << key;
    if (expected.otherwise && !windowSendsOtherwise_) windowSendsOtherwise_ = got == EchoOf(*expected.otherwise);
    ASSERT_FALSE(HasFatalFailure());
  }
  // Only the menus' "0" and Ctrl-C end the program.
  if (Redirected()) GoToMenuFor('x');
  program_->Window().Press("0");
  if (!Redirected()) program_->Window().Press("0");
  ASSERT_TRUE(program_->Window().AwaitKeys([&] { return !program_->Exits().empty(); }, kEchoLimit));
  ASSERT_TRUE(WaitForProgram());
  program_->LastRun();
  program_->Window().Press("ctrl+c");
  ASSERT_TRUE(program_->Window().AwaitKeys([&] { return program_->Exits().size() >= 2; }, kEchoLimit));
  EXPECT_EQ(program_->Exits(), (std::vector<int>{0, 255}));
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalKeysTest,
                         testing::Combine(testing::ValuesIn(kEmulators),
                                          testing::Values(StandardOutput::kRedirected, StandardOutput::kTerminal)),
                         [](const testing::TestParamInfo<Param>& test) {
                           return std::string(std::get<0>(test.param).name) +
                                  (std::get<1>(test.param) == StandardOutput::kRedirected ? "_redirected"
                                                                                          : "_on_the_screen");
                         });

}  // namespace
}  // namespace realterm
