// The decoder on literal bytes, without terminfo: characters, UTF-8, Alt, the built-in sequence
// forms, the Esc timeout, and what is dropped.
#include "platform/crt/keyboard/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/crt/keyboard/key_sequences.h"
#include "tests/keyboard/decode_helpers.h"

namespace crt::keyboard {
namespace {

using namespace std::literals;

struct Row {
  std::vector<std::string_view> chunks;  // the Esc timeout passes between chunks
  std::vector<Key> keys;
};

constexpr auto C = Character;
constexpr auto X = Extended;

// Every row must deliver its keys with nothing left pending: a complete key is never held back
// for a timeout that the row does not script.
void ExpectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE("input: " + Printable(row.chunks));
    KeyDecoder decoder;
    EXPECT_EQ(Decode(decoder, row.chunks), row.keys);
    EXPECT_FALSE(decoder.Pending());
  }
}

TEST(KeyDecoder, PlainAndControlKeysGiveTheirCodes) {
  ExpectRows({
      {{"a"}, {C('a')}},
      {{"Z~"}, {C('Z'), C('~')}},
      {{"\r"}, {C(13)}},
      {{"\t"}, {C(9)}},
      {{"\x7f"}, {C(8)}},  // Backspace as most terminals send it
      {{"\b"}, {C(8)}},    // and as the others do
      {{"\x01\x1a"}, {C(1), C(26)}},
      {{"\0"sv}, {X(3)}},  // Ctrl-@: the PC's extended code, since a 0 character cannot be read
  });
}

TEST(KeyDecoder, Utf8CharactersOfCodePage437GiveTheirCodesOthersAreDropped) {
  ExpectRows({
      {{"\xc3\xa9"}, {C(130)}},          // e acute, two bytes
      {{"\xc3\x9f"}, {C(225)}},          // sharp s
      {{"\xe2\x96\x91"}, {C(176)}},      // light shade, three bytes
      {{"\xe2\x82\xa7"}, {C(158)}},      // peseta sign
      {{"\xe2\x82\xac" "a"}, {C('a')}},  // the euro sign is not in code page 437
      {{"\xc5\x91" "b"}, {C('b')}},      // nor o double acute
      {{"\xf0\x9f\x98\x80" "c"}, {C('c')}},  // four bytes, not in it
      {{"\xc0\xaf" "d"}, {C('d')}},      // overlong '/'
      {{"\xe0\x80\xaf" "e"}, {C('e')}},  // overlong '/' in three bytes
      {{"\xf0\x80\x80\xaf" "f"}, {C('f')}},
      {{"\xed\xa0\x80" "g"}, {C('g')}},  // a surrogate
      {{"\xf4\x90\x80\x80" "h"}, {C('h')}},  // beyond U+10FFFF
      {{"\x80\xbf\xff" "i"}, {C('i')}},  // stray continuation bytes, an invalid byte
      {{"\xc3" "j"}, {C('j')}},          // a character cut short keeps the byte that cut it
      {{"\xe2\x96\033[A"}, {X(72)}},
      {{"\xc3", "\xa9" "k"}, {C('k')}},  // split by the timeout: dropped
      {{"\033\xc3\xa9"}, {C(27), C(130)}},
  });
}

TEST(KeyDecoder, EscWithALetterOrDigitIsAltWithItsKey) {
  ExpectRows({
      {{"\033q"}, {X(16)}}, {{"\033p"}, {X(25)}}, {{"\033a"}, {X(30)}}, {{"\033l"}, {X(38)}},
      {{"\033z"}, {X(44)}}, {{"\033m"}, {X(50)}}, {{"\033Q"}, {X(16)}}, {{"\033M"}, {X(50)}},
      {{"\0331"}, {X(120)}}, {{"\0339"}, {X(128)}}, {{"\0330"}, {X(129)}},
      {{"\033-"}, {X(130)}}, {{"\033="}, {X(131)}},
      {{"\033O", ""}, {X(24)}},              // Alt-O, once no SS3 final follows
      {{"\033!"}, {C(27), C('!')}},          // no Alt code: both keys, nothing lost
      {{"\033\r"}, {C(27), C(13)}},
      {{"\033\033x"}, {C(27), X(45)}},       // Esc, then Alt-X
      {{"\033", ""}, {C(27)}},               // a lone Esc
      {{"\033\033", ""}, {C(27), C(27)}},
  });
}

TEST(KeyDecoder, XtermSequencesWithTheirModifiers) {
  ExpectRows({
      {{"\033[A"}, {X(72)}},     {{"\033[B"}, {X(80)}},     {{"\033[C"}, {X(77)}},
      {{"\033[D"}, {X(75)}},     {{"\033[H"}, {X(71)}},     {{"\033[F"}, {X(79)}},
      {{"\033OA"}, {X(72)}},     {{"\033OH"}, {X(71)}},     {{"\033OF"}, {X(79)}},
      {{"\033OP"}, {X(59)}},     {{"\033OS"}, {X(62)}},     {{"\033[15~"}, {X(63)}},
      {{"\033[17~"}, {X(64)}},   {{"\033[21~"}, {X(68)}},   {{"\033[23~"}, {X(133)}},
      {{"\033[24~"}, {X(134)}},  {{"\033[2~"}, {X(82)}},    {{"\033[3~"}, {X(83)}},
      {{"\033[5~"}, {X(73)}},    {{"\033[6~"}, {X(81)}},    {{"\033[1~"}, {X(71)}},
      {{"\033[4~"}, {X(79)}},    {{"\033[Z"}, {X(15)}},
      // Shift, Ctrl and Alt with the function keys
      {{"\033[1;2P"}, {X(84)}},  {{"\033[1;5P"}, {X(94)}},  {{"\033[1;3P"}, {X(104)}},
      {{"\033[1;2S"}, {X(87)}},  {{"\033[15;2~"}, {X(88)}}, {{"\033[21;5~"}, {X(103)}},
      {{"\033[20;3~"}, {X(112)}}, {{"\033[23;2~"}, {X(135)}}, {{"\033[24;2~"}, {X(136)}},
      {{"\033[23;5~"}, {X(137)}}, {{"\033[24;5~"}, {X(138)}}, {{"\033[23;3~"}, {X(139)}},
      {{"\033[24;3~"}, {X(140)}},
      // the Ctrl cursor and editing keys that the PC has
      {{"\033[1;5D"}, {X(115)}}, {{"\033[1;5C"}, {X(116)}}, {{"\033[1;5F"}, {X(117)}},
      {{"\033[6;5~"}, {X(118)}}, {{"\033[1;5H"}, {X(119)}}, {{"\033[5;5~"}, {X(132)}},
      // the PC's order Alt, Ctrl, Shift; with no code the plain key
      {{"\033[1;7P"}, {X(104)}}, {{"\033[1;6D"}, {X(115)}}, {{"\033[1;9P"}, {X(104)}},
      {{"\033[1;2D"}, {X(75)}},  {{"\033[1;3A"}, {X(72)}},  {{"\033[1;5B"}, {X(80)}},
      {{"\033[3;5~"}, {X(83)}},  {{"\033[1;1A"}, {X(72)}},
      // SS3 with modifier digits, as some terminals send them
      {{"\033O5P"}, {X(94)}},    {{"\033O2Q"}, {X(85)}},    {{"\033O1;5D"}, {X(115)}},
  });
}

TEST(KeyDecoder, LinuxConsoleAndRxvtForms) {
  ExpectRows({
      {{"\033[[A"}, {X(59)}},   {{"\033[[E"}, {X(63)}},    // the Linux console's F1-F5
      {{"\033[11~"}, {X(59)}},  {{"\033[14~"}, {X(62)}},   // rxvt's F1-F4
      {{"\033[7~"}, {X(71)}},   {{"\033[8~"}, {X(79)}},
      {{"\033[25~"}, {X(86)}},  {{"\033[34~"}, {X(93)}},   // Shift-F3, Shift-F10
      {{"\033[23$"}, {X(135)}}, {{"\033[24$"}, {X(136)}},  // rxvt's Shift
      {{"\033[11^"}, {X(94)}},  {{"\033[24^"}, {X(138)}},  // and Ctrl
      {{"\033[7^"}, {X(119)}},  {{"\033[8^"}, {X(117)}},   {{"\033[5^"}, {X(132)}},
      {{"\033[6^"}, {X(118)}},  {{"\033[7$"}, {X(71)}},    {{"\033[2@"}, {X(82)}},
      {{"\033Od"}, {X(115)}},   {{"\033Oc"}, {X(116)}},    {{"\033Oa"}, {X(72)}},
      {{"\033[d"}, {X(75)}},    {{"\033[a"}, {X(72)}},
      // Esc before a sequence: Alt with that key (rxvt, PuTTY)
      {{"\033\033[11~"}, {X(104)}}, {{"\033\033OP"}, {X(104)}}, {{"\033\033[A"}, {X(72)}},
  });
}

TEST(KeyDecoder, UnknownAndUnfinishedSequencesAreDroppedWhole) {
  ExpectRows({
      {{"\033[", ""}, {}},
      {{"\033[1;5", ""}, {}},
      {{"\033[1;5", "x"}, {C('x')}},           // the next key after the timeout is kept
      {{"\033\033[1", ""}, {C(27)}},
      {{"\033[1;\033[A"}, {X(72)}},            // cut short by the next sequence
      {{"\033[1\x01"}, {C(1)}},
      {{"\033[1\xc3\xa9"}, {C(130)}},
      {{"\033[99~a"}, {C('a')}},
      {{"\033[?1;2c" "a"}, {C('a')}},          // a device attributes report
      {{"\033[<0;3;4Mb"}, {C('b')}},           // a mouse report
      {{"\033[2 qc"}, {C('c')}},               // an intermediate byte
      {{"\033[1;99Ad"}, {C('d')}},             // a modifier out of range
      {{"\033[1;2;3~e"}, {C('e')}},
      {{"\033Ozf"}, {C('f')}},
      {{"\033O~g"}, {C('g')}},
      {{"\033[[Zh"}, {C('h')}},
      {{"\033[[\x01"}, {C(1)}},
  });
}

TEST(KeyDecoder, ASequenceTooLongToKeepIsSkippedToItsEnd) {
  KeyDecoder decoder;
  const std::string sequence = "\033[" + std::string(200, '1') + "~";
  for (const char c : sequence) {
    EXPECT_NE(decoder.Feed(static_cast<std::uint8_t>(c)).outcome, Outcome::kKeys);
    EXPECT_LE(decoder.PendingBytes(), kMaxSequence);
  }
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(Decode(decoder, {"z"}), std::vector<Key>{C('z')});

  Decode(decoder, {"\033[" + std::string(100, ';')});
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(decoder.TimePassed().outcome, Outcome::kDropped);
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoder, EachByteSaysWhetherKeysAreReadyMoreIsNeededOrBytesWereDropped) {
  struct Step {
    std::string_view input;
    Outcome outcome;
  };
  const Step steps[] = {
      {"\033", Outcome::kNeedMore}, {"[", Outcome::kNeedMore}, {"A", Outcome::kKeys},
      {"\033[99", Outcome::kNeedMore}, {"~", Outcome::kDropped}, {"\xc3", Outcome::kNeedMore},
      {"\xa9", Outcome::kKeys},      {"\xe2\x82", Outcome::kNeedMore}, {"\xac", Outcome::kDropped},
      {"\x80", Outcome::kDropped},   {"\033", Outcome::kNeedMore},
  };
  KeyDecoder decoder;
  for (const Step& step : steps) {
    SCOPED_TRACE("input: " + Printable(step.input));
    Outcome last = Outcome::kNeedMore;
    for (const char c : step.input) last = decoder.Feed(static_cast<std::uint8_t>(c)).outcome;
    EXPECT_EQ(last, step.outcome);
  }
  EXPECT_TRUE(decoder.Pending());
  const Decoded decoded = decoder.TimePassed();
  EXPECT_EQ(decoded.outcome, Outcome::kKeys);
  EXPECT_EQ(decoded.keys, std::vector<Key>{C(27)});
  EXPECT_EQ(decoder.TimePassed().outcome, Outcome::kNeedMore);
}

}  // namespace
}  // namespace crt::keyboard
