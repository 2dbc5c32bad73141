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
// for a timeout that the row does not script. Each row starts from a copy of `fresh`.
void ExpectRows(const std::vector<Row>& rows, const KeyDecoder& fresh = KeyDecoder()) {
  for (const Row& row : rows) {
    SCOPED_TRACE("input: " + Printable(row.chunks));
    KeyDecoder decoder = fresh;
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

// xterm under modifyOtherKeys with Backspace sending DEL: Ctrl-H comes as a sequence, and BS is
// what Ctrl-Backspace sends.
TEST(KeyDecoder, BsIsCtrlBackspaceWhereTheTerminalSaysSo) {
  ExpectRows(
      {
          {{"\b"}, {C(127)}},            // Ctrl-Backspace
          {{"\x7f"}, {C(8)}},            // Backspace
          {{"\033[27;5;104~"}, {C(8)}},  // Ctrl-H
          {{"\033\x7f"}, {X(14)}},       // Alt-Backspace
      },
      KeyDecoder({}, true));
}

TEST(KeyDecoder, Utf8CharactersOfCodePage437GiveTheirCodesOthersAreDropped) {
  // clang-format off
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
  // clang-format on
}

TEST(KeyDecoder, EscWithALetterOrDigitIsAltWithItsKey) {
  // clang-format off
  ExpectRows({
      {{"\033q"}, {X(16)}}, {{"\033p"}, {X(25)}}, {{"\033a"}, {X(30)}}, {{"\033l"}, {X(38)}},
      {{"\033z"}, {X(44)}}, {{"\033m"}, {X(50)}}, {{"\033Q"}, {X(16)}}, {{"\033M"}, {X(50)}},
      {{"\0331"}, {X(120)}}, {{"\0339"}, {X(128)}}, {{"\0330"}, {X(129)}},
      {{"\033-"}, {X(130)}}, {{"\033="}, {X(131)}},
      {{"\033O", ""}, {X(24)}},              // Alt-O, once no SS3 final follows
      {{"\033", ""}, {C(27)}},               // a lone Esc
      {{"\033\xc3\xa9"}, {C(27), C(130)}},   // no Alt code: both keys, nothing lost
  });
  // clang-format on
}

TEST(KeyDecoder, XtermSequencesWithTheirModifiers) {
  // clang-format off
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
      {{"\033[1;2D"}, {X(75)}},  {{"\033[1;4A"}, {X(152)}}, {{"\033[1;6B"}, {X(145)}},
      {{"\033[3;2~"}, {X(83)}},  {{"\033[1;1A"}, {X(72)}},  {{"\033[1;2R"}, {X(86)}},
      // SS3 with modifier digits, as some terminals send them
      {{"\033O5P"}, {X(94)}},    {{"\033O2Q"}, {X(85)}},    {{"\033O1;5D"}, {X(115)}},
  });
  // clang-format on
}

TEST(KeyDecoder, LinuxConsoleAndRxvtForms) {
  // clang-format off
  ExpectRows({
      {{"\033[[A"}, {X(59)}},   {{"\033[[E"}, {X(63)}},    // the Linux console's F1-F5
      {{"\033[11~"}, {X(59)}},  {{"\033[14~"}, {X(62)}},   // rxvt's F1-F4
      {{"\033[7~"}, {X(71)}},   {{"\033[8~"}, {X(79)}},
      {{"\033[25~"}, {X(86)}},  {{"\033[34~"}, {X(93)}},   // Shift-F3, Shift-F10
      {{"\033[23$"}, {X(135)}}, {{"\033[24$"}, {X(136)}},  // rxvt's Shift
      {{"\033[11^"}, {X(94)}},  {{"\033[24^"}, {X(138)}},  // and Ctrl
      {{"\033[7^"}, {X(119)}},  {{"\033[8^"}, {X(117)}},   {{"\033[5^"}, {X(132)}},
      {{"\033[6^"}, {X(118)}},  {{"\033[7$"}, {X(71)}},    {{"\033[2@"}, {X(146)}},
      {{"\033Od"}, {X(115)}},   {{"\033Oc"}, {X(116)}},    {{"\033Oa"}, {X(141)}},
      {{"\033[d"}, {X(75)}},    {{"\033[a"}, {X(72)}},
      // Esc before a sequence: Alt with that key (rxvt, PuTTY)
      {{"\033\033[11~"}, {X(104)}}, {{"\033\033OP"}, {X(104)}}, {{"\033\033[A"}, {X(152)}},
  });
  // clang-format on
}

TEST(KeyDecoder, UnknownAndUnfinishedSequencesAreDroppedWhole) {
  // clang-format off
  ExpectRows({
      {{"\033[1;5", ""}, {}},
      {{"\033[1;5", "xy"}, {C('y')}},         // a reply cut by a gap: dropped up to its final byte
      {{"\033\033[1", ""}, {}},
      {{"\033[1;\033[A"}, {X(72)}},            // cut short by the next sequence
      {{"\033[1\x01"}, {C(1)}},
      {{"\033[1\xc3\xa9"}, {C(130)}},
      {{"\033[99~a"}, {C('a')}},
      {{"\033[?1;2c" "a"}, {C('a')}},          // a device attributes report
      {{"\033[<0;3;4Mb"}, {C('b')}},           // a mouse report
      {{"\033[2 qc"}, {C('c')}},               // an intermediate byte
      {{"\033[1;999Ad"}, {C('d')}},            // a modifier out of range
      {{"\033[1;2;3~e"}, {C('e')}},
      {{"\033Ozf"}, {C('f')}},
      {{"\033O~g"}, {C('g')}},
      {{"\033[[Zh"}, {C('h')}},
      {{"\033[[\x01"}, {C(1)}},
  });
  // clang-format on
}

TEST(KeyDecoder, EscBeforeAnyKeyIsThatKeysAltForm) {
  // clang-format off
  ExpectRows({
      {{"\033\x7f"}, {X(14)}},  {{"\033\b"}, {X(14)}},   // Alt-Backspace, as DEL or BS
      {{"\033\r"}, {X(28)}},    {{"\033\t"}, {X(165)}},  // Alt-Enter, Alt-Tab
      {{"\033\033", ""}, {X(1)}},                         // Alt-Esc
      {{"\033\033x"}, {X(1), C('x')}},
      {{"\033[", ""}, {X(26)}}, {{"\033]", ""}, {X(27)}}, {{"\033;"}, {X(39)}},
      {{"\033'"}, {X(40)}},     {{"\033`"}, {X(41)}},     {{"\033\\"}, {X(43)}},
      {{"\033,"}, {X(51)}},     {{"\033."}, {X(52)}},     {{"\033/"}, {X(53)}},
      {{"\033!"}, {X(120)}},    {{"\033{"}, {X(26)}},     {{"\033?"}, {X(53)}},  // shifted: its key
      {{"\033P", ""}, {X(25)}}, {{"\033_", ""}, {X(130)}}, {{"\033X", ""}, {X(45)}},
      {{"\033 "}, {C(' ')}},    {{"\033\x01"}, {X(30)}},  // Alt-Space; Ctrl-Alt-A
  });
  // clang-format on
}

TEST(KeyDecoder, TheEnhancedKeyboardsModifiedCursorAndEditingKeys) {
  // clang-format off
  ExpectRows({
      // xterm, VTE, kitty: CSI 1;mod X and CSI n;mod ~
      {{"\033[1;5A"}, {X(141)}}, {{"\033[1;5B"}, {X(145)}}, {{"\033[2;5~"}, {X(146)}},
      {{"\033[3;5~"}, {X(147)}}, {{"\033[1;3H"}, {X(151)}}, {{"\033[1;3A"}, {X(152)}},
      {{"\033[5;3~"}, {X(153)}}, {{"\033[1;3D"}, {X(155)}}, {{"\033[1;3C"}, {X(157)}},
      {{"\033[1;3F"}, {X(159)}}, {{"\033[1;3B"}, {X(160)}}, {{"\033[6;3~"}, {X(161)}},
      {{"\033[2;3~"}, {X(162)}}, {{"\033[3;3~"}, {X(163)}},
      // Shift gives the plain code, as on the PC
      {{"\033[1;2A"}, {X(72)}},  {{"\033[2;2~"}, {X(82)}},  {{"\033[3$"}, {X(83)}},
      // rxvt: Esc before the key for Alt, ESC O for Ctrl with the arrows, ^ for Ctrl
      {{"\033\033[A"}, {X(152)}}, {{"\033\033[2~"}, {X(162)}}, {{"\033Oa"}, {X(141)}},
      {{"\033Ob"}, {X(145)}},    {{"\033[2^"}, {X(146)}},  {{"\033[3^"}, {X(147)}},
      // the keypad, where the terminal reports it
      {{"\033Oj"}, {C('*')}},    {{"\033O5j"}, {X(150)}},  {{"\033O3m"}, {X(74)}},
      {{"\033OM"}, {C(13)}},     {{"\033O3M"}, {X(166)}},  {{"\033O5o"}, {X(149)}},
      {{"\033[E"}, {X(76)}},     {{"\033[1;5E"}, {X(143)}},
  });
  // clang-format on
}

TEST(KeyDecoder, KittyKeyboardProtocol) {
  // clang-format off
  ExpectRows({
      {{"\033[27u"}, {C(27)}},     {{"\033[27;3u"}, {X(1)}},    // Esc: no wait for more
      {{"\033[13;5u"}, {C(10)}},   {{"\033[13;3u"}, {X(28)}},   // Ctrl-Enter, Alt-Enter
      {{"\033[9;5u"}, {X(148)}},   {{"\033[9;3u"}, {X(165)}},   // Ctrl-Tab, Alt-Tab
      {{"\033[9;2u"}, {X(15)}},    {{"\033[127;3u"}, {X(14)}},  // Shift-Tab, Alt-Backspace
      {{"\033[127;5u"}, {C(127)}},                              // Ctrl-Backspace
      {{"\033[113;3u"}, {X(16)}},  {{"\033[49;3u"}, {X(120)}},  // Alt-Q, Alt-1
      {{"\033[99;5u"}, {C(3)}},    {{"\033[122;5u"}, {C(26)}},  // Ctrl-C, Ctrl-Z: their codes
      {{"\033[92;5u"}, {C(28)}},   {{"\033[93;5u"}, {C(29)}},   // Ctrl-\, Ctrl-]
      {{"\033[54;5u"}, {C(30)}},   {{"\033[45;5u"}, {C(31)}},   // Ctrl-6, Ctrl--
      {{"\033[50;5u"}, {X(3)}},    {{"\033[97;6u"}, {C(1)}},    // Ctrl-2, Ctrl-Shift-A
      {{"\033[91;3u"}, {X(26)}},   {{"\033[96;3u"}, {X(41)}},   // Alt-[, Alt-`
      {{"\033[97:65;3u"}, {X(30)}},                             // an alternate key reported
      {{"\033[97;3:1u"}, {X(30)}},                              // an event type reported
      {{"\033[97;67u"}, {X(30)}},                               // Caps Lock held too
      {{"\033[49;5ua"}, {C('a')}},                              // Ctrl-1: the PC has none
      {{"\033[57399u"}, {C('0')}}, {{"\033[57411;5u"}, {X(150)}},  // the keypad's keys
      {{"\033[57412;3u"}, {X(74)}}, {{"\033[57414u"}, {C(13)}},
      {{"\033[57414;3u"}, {X(166)}}, {{"\033[57417u"}, {X(75)}},
      {{"\033[57427;5u"}, {X(143)}},
      {{"\033[57441ub"}, {C('b')}}, {{"\033[57376uc"}, {C('c')}},  // Shift alone, F13: no key
  });
  // clang-format on
}

TEST(KeyDecoder, XtermModifyOtherKeys) {
  // clang-format off
  ExpectRows({
      {{"\033[27;5;99~"}, {C(3)}},  {{"\033[27;5;9~"}, {X(148)}},  {{"\033[27;3;13~"}, {X(28)}},
      {{"\033[27;5;13~"}, {C(10)}}, {{"\033[27;3;127~"}, {X(14)}}, {{"\033[27;2;9~"}, {X(15)}},
      {{"\033[27;5;50~"}, {X(3)}},  {{"\033[27;3;92~"}, {X(43)}},  {{"\033[27;5;45~"}, {C(31)}},
      {{"\033[27;2;65~"}, {C('A')}}, {{"\033[27;2;49~"}, {C('!')}},
      {{"\033[27;5;233~"}, {}},  // Ctrl with a character the PC has no control code for
  });
  // clang-format on
}

// st sends other strings for its editing keys while keypad transmit mode is off, which the
// program turns on; both modes' strings give the PC's codes, but for Delete's CSI P, which is F1
// under kitty's keyboard protocol. Ctrl-Del's CSI M opens an X10 mouse report too: the key when
// the report's bytes do not come.
TEST(KeyDecoder, StsKeysWithAndWithoutKeypadTransmitMode) {
  // clang-format off
  ExpectRows({
      {{"\033[4h"}, {X(82)}},    {{"\033[2~"}, {X(82)}},      // Insert
      {{"\033[P"}, {X(59)}},     {{"\033[3~"}, {X(83)}},      // kitty's F1; Delete
      {{"\033[J"}, {X(117)}},    {{"\033[1;5F"}, {X(117)}},   // Ctrl-End
      {{"\033[L"}, {X(146)}},    {{"\033[2;5~"}, {X(146)}},   // Ctrl-Ins
      {{"\033[M", ""}, {X(147)}}, {{"\033[3;5~"}, {X(147)}},  // Ctrl-Del
      {{"\033[2J"}, {X(71)}},    {{"\033[1;2H"}, {X(71)}},    // Shift-Home
      {{"\033[K"}, {X(79)}},     {{"\033[1;2F"}, {X(79)}},    // Shift-End
      {{"\033[2K"}, {X(83)}},    {{"\033[3;2~"}, {X(83)}},    // Shift-Del
      {{"\033[4l"}, {X(82)}},    {{"\033[1;2P"}, {X(84)}},    // Shift-Ins; F1's final with parameters
  });
  // clang-format on
}

TEST(KeyDecoder, WhatIsNoKeyIsDroppedWhole) {
  // clang-format off
  ExpectRows({
      {{"\033]11;rgb:0000/0000/0000\007a"}, {C('a')}},    // OSC up to BEL
      {{"\033]11;rgb:0/0/0\033\\b"}, {C('b')}},           // and up to ST
      {{"\033P>|XTerm(379)\033\\c"}, {C('c')}},           // DCS: XTVERSION's reply
      {{"\033P1$r48:2::1:2:3m\033\\d"}, {C('d')}},        // DECRQSS's
      {{"\033_Gi=1;OK\033\\e"}, {C('e')}},                // APC
      {{"\033^note\033\\f"}, {C('f')}},                   // PM
      {{"\033Xstring\033\\g"}, {C('g')}},                 // SOS
      {{"\033]0;title\033[A"}, {X(72)}},                  // cut short by a key
      {{"\033]0;ti", "h\ai"}, {C('i')}},                // a gap in it: dropped up to its end
      {{"\033[M 0!i"}, {C('i')}},                         // X10 mouse at column 16
      {{"\033[M\xe0\xff\xffj"}, {C('j')}},                // and far right and down
      {{"\033[<0;3;4Mk"}, {C('k')}},                      // SGR mouse
      {{"\033[32;16;5Ml"}, {C('l')}},                     // urxvt mouse
      {{"\033[I\033[Om"}, {C('m')}},                      // focus in and out
      {{"\033[200~n\033[201~"}, {C('n')}},                // paste brackets; what is pasted stays
      {{"\033[?62;22c\033[>41;379;0co"}, {C('o')}},       // device attributes
      {{"\033[?2026;2$y\033[?1up"}, {C('p')}},            // DECRPM, kitty's flags
      {{"\x9b" "1;5Aq"}, {C('q')}},                       // C1 CSI, raw
      {{"\x8fPr"}, {C('r')}},                             // C1 SS3, raw
      {{"\xc2\x9b" "As"}, {C('s')}},                      // C1 CSI as UTF-8
      {{"\xc2\x9d" "0;x\x07t"}, {C('t')}},                // C1 OSC as UTF-8
      {{"\xc2\x85u"}, {C('u')}},                          // NEL
      {{"\033[1;1R\033[2;3Rv"}, {C('v')}},                // late position reports: dvtm's, the probe's
  });
  // clang-format on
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
  // clang-format off
  const Step steps[] = {
      {"\033", Outcome::kNeedMore}, {"[", Outcome::kNeedMore}, {"A", Outcome::kKeys},
      {"\033[99", Outcome::kNeedMore}, {"~", Outcome::kDropped}, {"\xc3", Outcome::kNeedMore},
      {"\xa9", Outcome::kKeys},      {"\xe2\x82", Outcome::kNeedMore}, {"\xac", Outcome::kDropped},
      {"\x80", Outcome::kDropped},   {"\033", Outcome::kNeedMore},
  };
  // clang-format on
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
