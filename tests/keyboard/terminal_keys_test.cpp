// Each terminal's own key strings, read from its terminfo entry, decode to the PC's codes.
#include "platform/crt/keyboard/terminal_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "platform/crt/keyboard/key_decoder.h"
#include "tests/keyboard/decode_helpers.h"

// Last: term.h defines macros named like the capabilities.
#include <term.h>

namespace crt::keyboard {
namespace {

// A terminfo entry loaded on its own, to learn what the terminal sends; the process's current
// terminal is put back afterwards.
class Entry {
 public:
  explicit Entry(const char* name) : previous_(cur_term) {
    int error = 0;
    loaded_ = setupterm(name, -1, &error) == 0;
  }
  ~Entry() {
    TERMINAL* const mine = set_curterm(previous_);
    if (loaded_ && mine != previous_) del_curterm(mine);
  }
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  bool Loaded() const { return loaded_; }
  std::optional<std::string> String(const std::string& capability) const {
    const char* value = tigetstr(capability.c_str());
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return std::nullopt;
    return std::string(value);
  }

 private:
  TERMINAL* previous_;
  bool loaded_ = false;
};

using FunctionKeyCodes = std::array<std::uint8_t, 12>;
constexpr FunctionKeyCodes kPlainF = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134};
constexpr FunctionKeyCodes kShiftF = {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 135, 136};
constexpr FunctionKeyCodes kCtrlF = {94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 137, 138};
constexpr FunctionKeyCodes kAltF = {104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 139, 140};

// kf<first_capability> and the count after it are F<first_key> and on, with these codes.
struct FunctionKeyBlock {
  int firstCapability;
  int firstKey;
  int count;
  const FunctionKeyCodes* codes;
};

struct Terminal {
  const char* name;
  std::vector<FunctionKeyBlock> functionKeys;  // the first block, F1-F12, must be there whole
};
void PrintTo(const Terminal& terminal, std::ostream* out) { *out << terminal.name; }

// xterm numbers the modified function keys by twelves; the Linux console and rxvt give Shift-F3
// to Shift-F10 as F13 to F20, and rxvt Ctrl-F1 to Ctrl-F12 as F23 to F34.
const std::vector<FunctionKeyBlock> kXtermBlocks = {
    {1, 1, 12, &kPlainF}, {13, 1, 12, &kShiftF}, {25, 1, 12, &kCtrlF}, {49, 1, 12, &kAltF}};
const std::vector<FunctionKeyBlock> kLinuxBlocks = {{1, 1, 12, &kPlainF}, {13, 3, 8, &kShiftF}};
const std::vector<FunctionKeyBlock> kScreenBlocks = {{1, 1, 12, &kPlainF}};
const std::vector<FunctionKeyBlock> kRxvtBlocks = {
    {1, 1, 12, &kPlainF}, {13, 3, 8, &kShiftF}, {21, 11, 2, &kShiftF}, {23, 1, 12, &kCtrlF}};

struct Capability {
  const char* name;
  std::uint8_t code;
};
constexpr Capability kEditingKeys[] = {
    {"kcuu1", 72}, {"kcud1", 80}, {"kcub1", 75}, {"kcuf1", 77}, {"khome", 71}, {"kend", 79},
    {"kpp", 73},   {"knp", 81},   {"kich1", 82}, {"kdch1", 83}, {"kcbt", 15},
};
constexpr std::uint8_t kAltTab = 165;

// The modified cursor and editing keys: Shift (the stem alone) gives the plain key, as on the PC;
// Alt (3) and Ctrl (5) give the enhanced keyboard's codes.
struct ModifiedKey {
  const char* stem;
  std::uint8_t plain, alt, ctrl;
};
constexpr ModifiedKey kModifiedKeys[] = {
    {"kUP", 72, 152, 141},  {"kDN", 80, 160, 145},  {"kLFT", 75, 155, 115}, {"kRIT", 77, 157, 116},
    {"kHOM", 71, 151, 119}, {"kEND", 79, 159, 117}, {"kPRV", 73, 153, 132}, {"kNXT", 81, 161, 118},
    {"kIC", 82, 162, 146},  {"kDC", 83, 163, 147},
};

std::string TestName(const testing::TestParamInfo<Terminal>& test) { return TestNameOf(test.param.name); }

class TerminalKeysTest : public testing::TestWithParam<Terminal> {
 protected:
  void SetUp() override {
    entry_.emplace(GetParam().name);
    if (!entry_->Loaded()) GTEST_SKIP() << "no terminfo entry for " << GetParam().name;
    decoder_.emplace(TerminalKeysOf(host::TerminfoEntry::Load(GetParam().name)));
  }

  // The capability's string, if the entry has it, decodes to exactly the key, at once.
  void ExpectDecodes(const std::string& capability, Key key) {
    const std::optional<std::string> bytes = entry_->String(capability);
    if (!bytes) return;
    SCOPED_TRACE(capability + " = " + Printable(*bytes));
    EXPECT_EQ(Decode(*decoder_, {*bytes}), std::vector<Key>{key});
    EXPECT_FALSE(decoder_->Pending());
    ++decoded_;
  }

  std::optional<Entry> entry_;
  std::optional<KeyDecoder> decoder_;
  int decoded_ = 0;
};

TEST_P(TerminalKeysTest, FunctionKeysDecode) {
  const std::vector<FunctionKeyBlock>& blocks = GetParam().functionKeys;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const FunctionKeyBlock& block = blocks[b];
    for (int i = 0; i < block.count; ++i) {
      ExpectDecodes("kf" + std::to_string(block.firstCapability + i),
                    Extended((*block.codes)[static_cast<std::size_t>(block.firstKey - 1 + i)]));
    }
    if (b == 0) {
      EXPECT_EQ(decoded_, 12);
    }
  }
}

TEST_P(TerminalKeysTest, CursorAndEditingKeysDecode) {
  for (const Capability& capability : kEditingKeys) {
    // The Linux console's entries give Esc Tab as back tab: that console sends it for Alt-Tab.
    const bool altTab = std::string_view(capability.name) == "kcbt" && entry_->String("kcbt") == "\033\t";
    ExpectDecodes(capability.name, Extended(altTab ? kAltTab : capability.code));
  }
  EXPECT_GE(decoded_, 10);
}

TEST_P(TerminalKeysTest, ModifiedCursorAndEditingKeysDecode) {
  for (const ModifiedKey& key : kModifiedKeys) {
    ExpectDecodes(key.stem, Extended(key.plain));
    ExpectDecodes(std::string(key.stem) + "3", Extended(key.alt));
    ExpectDecodes(std::string(key.stem) + "5", Extended(key.ctrl));
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeysTest,
                         testing::Values(Terminal{"xterm", kXtermBlocks}, Terminal{"xterm-256color", kXtermBlocks},
                                         Terminal{"linux", kLinuxBlocks}, Terminal{"screen", kScreenBlocks},
                                         Terminal{"screen-256color", kScreenBlocks}, Terminal{"tmux", kXtermBlocks},
                                         Terminal{"tmux-256color", kXtermBlocks}, Terminal{"rxvt", kRxvtBlocks},
                                         Terminal{"rxvt-unicode", kRxvtBlocks},
                                         Terminal{"rxvt-unicode-256color", kRxvtBlocks}),
                         TestName);

TEST(TerminalKeysOf, LeavesTheCurrentTerminalAsItWas) {
  const Entry xterm("xterm");
  ASSERT_TRUE(xterm.Loaded());
  EXPECT_FALSE(TerminalKeysOf(host::TerminfoEntry::Load("linux")).plain.empty());
  EXPECT_EQ(xterm.String("kf1"), "\033OP");
}

TEST(TerminalKeysOf, GivesNoneWithoutAnEntry) {
  EXPECT_TRUE(TerminalKeysOf(host::TerminfoEntry::Load(nullptr)).plain.empty());
  const TerminalKeys unknown = TerminalKeysOf(host::TerminfoEntry::Load("no-such-terminal-here"));
  EXPECT_TRUE(unknown.plain.empty());
  EXPECT_TRUE(unknown.modified.empty());
}

// The plain keys' strings win over the built-in forms; the modified keys' only fill gaps.
TEST(TerminalKeys, PlainStringsTakePrecedenceModifiedOnesFillGaps) {
  struct Row {
    TerminalKeys keys;
    std::vector<std::string_view> chunks;
    std::vector<Key> expected;
  };
  const Row rows[] = {
      {{{{"\033[209z", Extended(59)}}, {}}, {"\033[209z"}, {Extended(59)}},
      {{{{"\033[25~", Extended(60)}}, {}}, {"\033[25~"}, {Extended(60)}},
      {{{}, {{"\033[25~", Extended(84)}}}, {"\033[25~"}, {Extended(86)}},
      {{{}, {{"\033[209z", Extended(84)}}}, {"\033[209z"}, {Extended(84)}},
      {{{{"\033\t", Extended(15)}}, {}}, {"\033\t"}, {Extended(15)}},  // over the Alt form of a key
      // a string that goes on past a complete unknown sequence is waited for
      {{{{"\033[1;5xy", Extended(59)}}, {}}, {"\033[1;5xy"}, {Extended(59)}},
      {{{{"\033[1;5xy", Extended(59)}}, {}}, {"\033[1;5xz"}, {Character('z')}},
      {{{{"\033[1;5xy", Extended(59)}}, {}}, {"\033[1;5x", ""}, {}},
      // and a held Esc and character that no string completes are still Alt with it
      {{{{"\033ab", Extended(59)}}, {}}, {"\033a", ""}, {Extended(30)}},
      {{{{"\033ab", Extended(59)}}, {}}, {"\033ac"}, {Extended(30), Character('c')}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("input: " + Printable(row.chunks));
    KeyDecoder decoder(row.keys);
    EXPECT_EQ(Decode(decoder, row.chunks), row.expected);
    EXPECT_FALSE(decoder.Pending());
  }
}

// PuTTY in keypad transmit mode, with xterm's entry: Ctrl with the cursor keys as CSI, the plain
// keys as SS3, Alt with them as Esc and SS3.
TEST(TerminalKeys, PuttysCtrlCursorKeys) {
  TerminalKeys keys = TerminalKeysOf(host::TerminfoEntry::Load("xterm"));
  AddCtrlCursorKeysAsCsi(keys);
  KeyDecoder decoder(keys);
  EXPECT_EQ(Decode(decoder, {"\033[A\033[B\033[C\033[D"}),
            (std::vector<Key>{Extended(141), Extended(145), Extended(116), Extended(115)}));
  EXPECT_EQ(Decode(decoder, {"\033OA\033OB\033OC\033OD"}),
            (std::vector<Key>{Extended(72), Extended(80), Extended(77), Extended(75)}));
  EXPECT_EQ(Decode(decoder, {"\033\033OA\033[1~\033[4~"}),
            (std::vector<Key>{Extended(152), Extended(71), Extended(79)}));
}

}  // namespace
}  // namespace crt::keyboard
