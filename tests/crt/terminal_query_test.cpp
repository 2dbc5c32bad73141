// Asking the terminal at start-up: which queries go to which terminal, the replies told from the
// keys typed meanwhile, and what the answers make of the terminal.
#include "platform/crt/console/terminal_query.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness/screen.h"
#include "platform/crt/console/known_terminals.h"
#include "platform/crt/console/terminal_description.h"
#include "platform/crt/keyboard/key_decoder.h"
#include "tests/keyboard/decode_helpers.h"

namespace crt::console {
namespace {

using keyboard::Printable;
using namespace std::literals;

// The flags after the reach switch on the colour probes and the UTF-8 probe. Both are on here, so
// what differs between the batches comes from the TERM name alone, in three steps: nothing, the
// primary attributes query alone, or the full batch.
TEST(QueryBatch, EachTerminalGetsOnlyWhatItSkips) {
  EXPECT_EQ(QueryBatch(ReachOf(""), true, true), "");
  EXPECT_EQ(QueryBatch(ReachOf("dumb"), true, true), "");
  // The exact comparison matters: one query more for these names fails the test. The suffix does
  // not decide, as "screen-256color" stays here while "tmux-256color" gets the full batch below.
  for (const char* cautious : {"linux", "vt100", "vt220", "screen", "screen-256color"}) {
    EXPECT_EQ(QueryBatch(ReachOf(cautious), true, true), "\x1b[c") << cautious;
  }
  for (const char* term : {"xterm-256color", "rxvt-unicode-256color", "xterm-kitty", "tmux-256color"}) {
    SCOPED_TRACE(term);
    const std::string batch = QueryBatch(ReachOf(term), true, true);
    // Each query is looked for by itself, so their order among themselves is free. Only the
    // opening and the closing of the batch are pinned, by the two checks after this loop.
    for (const char* query : {"\x1b[>0q", "\x1b[>c", "\x1bP$qm\x1b\\", "\x1bP+q524742\x1b\\", "\x1b[?u", "\x1b[?2026$p",
                              "\x1b[?1036$p", "\x1b[?69$p"}) {
      EXPECT_NE(batch.find(query), std::string::npos) << Printable(query);
    }
    // on the probe row before the first query; the primary attributes and a last position report,
    // one of which every terminal answers, after the probes and before the row is erased
    EXPECT_TRUE(
        batch.starts_with("\x1b"
                          "7\x1b[2H"))
        << Printable(batch);
    // The literal is split before the 8 because a hex escape takes in all the hex digits that
    // follow it: "\x1b8" would be one number, not Esc and a digit.
    EXPECT_TRUE(
        batch.ends_with("\x1b[c\x1b[2H\x1b[K\x1b[6n\x1b"
                        "8"))
        << Printable(batch);
    // The inner search gives the start for the outer one, so a reset ahead of the colour probe
    // does not count. Without the probe the inner search gives npos, the outer one then finds
    // nothing, and the check fails as well.
    EXPECT_NE(batch.find("\x1b[m", batch.find("\x1b[48:2")), std::string::npos);  // the colour reset
  }
  // With colours off, the probe that sets a colour, the request that reads it back and the
  // capability query must go together. A probe left alone would change the colour with nobody
  // reading the answer.
  const std::string withoutColors = QueryBatch(QueryReach::kAll, false, true);
  EXPECT_EQ(withoutColors.find("$qm"), std::string::npos);
  EXPECT_EQ(withoutColors.find("+q"), std::string::npos);
  EXPECT_EQ(withoutColors.find("48:2"), std::string::npos);
}

// The probes of REP on a terminal that repeats every glyph (libvterm): its replies prove both
// kinds and UTF-8, and what the probe drew is gone, the cursor back where it was, before anything
// else is drawn. Without UTF-8 the glyph is not probed. On a terminal of one or two rows no reply
// is a key either, and the last report closes the batch.
TEST(QueryBatch, TheRepeatProbesShowNothingAndTheirReportsProveRepeat) {
  for (const bool utf8 : {true, false}) {
    // Four rows leave the cursor's row apart from the probe row, two rows put the probe on the
    // last row, and one row has no row 2 at all.
    for (const int rows : {4, 2, 1}) {
      SCOPED_TRACE(std::string(utf8 ? "UTF-8, " : "ASCII, ") + std::to_string(rows) + " rows");
      harness::Screen screen(20, rows);
      // CSI H takes the row first: "3;5" is row 3, column 5. The "c" lies on row 2, where the
      // probes draw, so that the checks below can show the row being erased.
      screen.Feed(rows > 2 ? "ab\r\nc\x1b[3;5H" : "ab\x1b[1;5H");
      const std::string batch = QueryBatch(QueryReach::kAll, false, utf8);
      // The scanner learns from the batch which probes were sent, and gets the row count because
      // on a one-row screen the reports name row 1. The table below keeps such a sequence, CSI
      // 1;2R, as a key.
      ReplyScanner scanner(batch, static_cast<unsigned>(rows));
      // The hook has to be in place before the batch is fed, since the screen's replies go
      // straight into the scanner and are kept nowhere else.
      screen.OnReply([&scanner](std::string_view reply) { scanner.Feed(reply); });
      screen.Feed(batch);
      EXPECT_TRUE(scanner.Finished());
      EXPECT_TRUE(scanner.report().repeatsAscii);
      EXPECT_EQ(scanner.report().repeatsGlyphs, utf8);
      // Three outcomes are told apart: decoded, not decoded, and not known. A glyph that was not
      // probed must leave the value empty, as false would claim that the terminal cannot decode
      // UTF-8.
      EXPECT_EQ(scanner.report().decodesUtf8, utf8 ? std::optional<bool>(true) : std::nullopt);
      EXPECT_EQ(scanner.TakeKeyBytes(), "");
      // On a single row the move to row 2 stops at row 1, so the probes draw over "ab" and the
      // erasing takes it too. With two rows or more the first row is untouched.
      EXPECT_EQ(screen.RowText(1), rows > 1 ? "ab" : "");
      if (rows > 2) {
        EXPECT_EQ(screen.RowText(2), "");
      }
      // Position holds the column first, the reverse of the sequence: "3;5" fed above is {5, 3}
      // here. The Esc 7 and Esc 8 around the batch bring the cursor back.
      EXPECT_EQ(screen.Cursor(), rows > 2 ? (harness::Position{5, 3}) : (harness::Position{5, 1}));
    }
  }
}

// One conversation with a terminal: the bytes as they arrive, and what must be left afterwards as
// keys, as the finished state and as the report.
struct ScanRow {
  const char* what;
  // Each element is one call of Feed, so a reply spread over several elements tests that the
  // scanner keeps its state between calls.
  std::vector<std::string> chunks;
  // The bytes that must come back as keys, in the order typed. Empty means that everything fed was
  // taken as a reply.
  std::string typed;
  bool finished;
  // A check of the fields that matter for the row, so what it does not name is left open.
  std::function<bool(const TerminalReport&)> says;
};

TEST(ReplyScanner, RepliesGoIntoTheReportKeysStayInOrder) {
  const ScanRow rows[] = {
      {"xterm 379, with XTGETTCAP allowed",
       {"\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1bP1$r0;48:2::1:2:3m\x1b\\\x1bP1+r524742=382F38\x1b\\"
        "\x1b[?2026;0$y\x1b[?1036;2$y\x1b[?69;2$y\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
       "",
       true,
       [](const TerminalReport& r) {
         // In a mode reply the number before "$y" gives the state: 0 is kNotReported and 2 is
         // kReset here. The optional is tested before its fields are read, so a missing secondary
         // reply fails the row and is not dereferenced.
         return r.version == "XTerm(379)" && r.secondary && r.secondary->id == 41 && r.secondary->version == 379 &&
                r.sgrDirectColor && r.rgbCapability && !r.kittyKeyboard &&
                r.synchronizedOutput == ModeState::kNotReported && r.metaSendsEscape == ModeState::kReset &&
                r.leftRightMargins == ModeState::kReset;
       }},
      {"kitty",
       {"\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c\x1b[?0u\x1b[?2026;2$y\x1b[?62;c"},
       "",
       true,
       [](const TerminalReport& r) {
         // The reply "?0u" has no flags on, yet proves the protocol: that the terminal answers
         // counts, not the value.
         return r.kittyKeyboard && r.synchronizedOutput == ModeState::kReset && !r.sgrDirectColor;
       }},
      // What these terminals answered to the batch, recorded under Xvfb.
      {"kitty 0.26.5",
       {"\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c\x1bP1$r48:2:1:2:3m\x1b\\\x1bP0+r524742\x1b\\\x1b[?0u"
        "\x1b[?2026;2$y\x1b[?1036;0$y\x1b[?69;0$y\x1b[?62;c"},
       "",
       true,
       [](const TerminalReport& r) {
         // The colour read back and the capability are separate evidence: "1$r48:2:1:2:3m" sets
         // the first, while "0+r" leaves the second false. The empty TERM shows that the name is
         // not needed to know this terminal.
         return r.kittyKeyboard && r.sgrDirectColor && !r.rgbCapability &&
                r.metaSendsEscape == ModeState::kNotReported && KnownToShowDirectColor(r, "");
       }},
      {"rxvt-unicode 9.30",
       {"\x1b[>85;95;0c\x1b[?2026;0$y\x1b[?1036;0$y\x1b[?69;0$y\x1b[?1;2c"},
       "",
       true,
       [](const TerminalReport& r) { return !r.sgrDirectColor && KnownToShowDirectColor(r, ""); }},
      {"xfce4-terminal on VTE 0.70.6",
       {"\x1b[>65;7006;1c\x1bP0$r\x1b\\\x1b[?2026;4$y\x1b[?1036;1$y\x1b[?69;4$y\x1b[?65;1;9c"},
       "",
       true,
       [](const TerminalReport& r) {
         // The other two states: 4 is kPermanentlyReset and 1 is kSet. The empty "0$r" proves no
         // direct colour, so the knowledge must come from the secondary attributes.
         return r.synchronizedOutput == ModeState::kPermanentlyReset && r.metaSendsEscape == ModeState::kSet &&
                !r.sgrDirectColor && KnownToShowDirectColor(r, "");
       }},
      {"pterm 0.78",
       {"\x1b[>0;136;0c\x1b[?6c"},
       "",
       true,
       [](const TerminalReport& r) { return !r.sgrDirectColor && KnownToShowDirectColor(r, "xterm"); }},
      {"zutty 0.14",
       {"\x1b[>64;0;0c\x1bP0$r\x1b\\\x1b[?64;1;9;15;21;22c"},
       "",
       true,
       [](const TerminalReport& r) { return !r.sgrDirectColor && KnownToShowDirectColor(r, "xterm-256color"); }},
      {"xterm.js 6.0.0",
       {"\x1b[>0;276;0c\x1bP1$r0m\x1b\\\x1b[?2026;2$y\x1b[?1036;0$y\x1b[?69;0$y\x1b[?1;2c"},
       "",
       true,
       [](const TerminalReport& r) { return !r.sgrDirectColor && KnownToShowDirectColor(r, "xterm-256color"); }},
      {"mlterm 3.9.0, which keeps 256 colours",
       {"\x1b[>24;279;0c\x1bP1$r0;48;5;16m\x1b\\\x1bP0+r\x1b\\\x1b[?2026;0$y\x1b[?1036;2$y\x1b[?69;2$y"
        "\x1b[?63;1;2;3;4;6;7;15;18;22;29c"},
       "",
       true,
       [](const TerminalReport& r) {
         // Reading back "48;5;16" proves that the colour was turned into an indexed one, which is
         // more than no answer: sgrIndexedColor is set and sgrDirectColor stays false.
         return !r.sgrDirectColor && r.sgrIndexedColor && !KnownToShowDirectColor(r, "mlterm");
       }},
      {"a terminal that maps 24-bit colour to its palette",
       {"\x1bP1$r0;48;5;16m\x1b\\\x1bP0+r\x1b\\\x1b[?1;2c"},
       "",
       true,
       [](const TerminalReport& r) { return !r.sgrDirectColor && r.sgrIndexedColor && !r.rgbCapability; }},
      {"keys typed between the replies",
       {"a\x1b[A\x1b[?1u\x1bOPb\x1b\x1b[B\x1b[?62cc\x1b[?9u"},
       "a\x1b[A\x1bOPb\x1b\x1b[Bc\x1b[?9u",  // after the primary attributes everything is keys
       true,
       [](const TerminalReport& r) { return r.kittyKeyboard; }},
      {"replies split anywhere",
       {"\x1b", "[?20", "26;1$", "y\x1bP>|fo", "ot(1.13)\x1b", "\\\x1b[?6", "2c"},
       "",
       true,
       [](const TerminalReport& r) { return r.synchronizedOutput == ModeState::kSet && r.version == "foot(1.13)"; }},
      {"a string ended by BEL",
       {"\x1bP>|Term 1\x07\x1b[?1c"},
       "",
       true,
       [](const TerminalReport& r) { return r.version == "Term 1"; }},
      {"REP proven for ASCII and not for a box-drawing glyph, as tmux answers",
       {"\x1b[2;3R\x1b[2;2R\x1b[?62c\x1b[2;1R"},
       "",
       true,
       [](const TerminalReport& r) { return r.repeatsAscii && !r.repeatsGlyphs; }},
      {"REP ignored, as mosh, GNU screen and dvtm answer",
       {"\x1b[2;2R\x1b[2;2R\x1b[?62c\x1b[2;1R"},
       "",
       true,
       [](const TerminalReport& r) { return !r.repeatsAscii && !r.repeatsGlyphs && r.decodesUtf8 == true; }},
      {"UTF-8 not decoded: the box-drawing glyph's three bytes took three columns",
       {"\x1b[2;2R\x1b[2;4R\x1b[?62c\x1b[2;1R"},
       "",
       true,
       [](const TerminalReport& r) { return r.decodesUtf8 == false; }},
      {"keys with numbers, Shift-F3 among them, stay keys beside the reports",
       {"\x1b[1;2R\x1b[2", ";3R\x1b[2~\x1b[2;5A\x1b[2;3R\x1b[?62c\x1b[2;1R"},
       "\x1b[1;2R\x1b[2~\x1b[2;5A",
       true,
       [](const TerminalReport& r) { return r.repeatsAscii && r.repeatsGlyphs; }},
      {"dvtm and Emacs' terminal, which answer the position reports (dvtm with the first cell) but never "
       "the attributes: the last report closes the batch",
       {"\x1b[1;1R\x1b[1;1R\x1b[1;1R"},
       "",
       true,
       [](const TerminalReport& r) { return !r.repeatsAscii && !r.repeatsGlyphs && !r.decodesUtf8; }},
      {"no position report",
       {"\x1b[?62c"},
       "",
       true,
       [](const TerminalReport& r) { return !r.repeatsAscii && !r.repeatsGlyphs; }},
      {"replies of any length, with NUL, C1 bytes and invalid UTF-8 inside, taken whole",
       {"\x1b]11;" + std::string(100'000, '1') + "\x07\x1bP>|Te\0\x9c\xffrm\x1b\\"s + "\x1b[" +
        std::string(100'000, ';') + "R\x1b[?" + std::string(100'000, '2') + "c"},
       "",
       true,
       [](const TerminalReport& r) { return r.version == "Te\0\x9c\xffrm"s; }},
      {"no answer yet", {"x"}, "x", false, [](const TerminalReport& r) { return !r.answered; }},
      {"a reply cut off by the deadline",
       {"\x1bP>|XTe"},
       "\x1bP",  // its opening alone: the keyboard drops the rest when it comes
       false,
       [](const TerminalReport& r) { return r.version.empty(); }},
  };
  for (const ScanRow& row : rows) {
    SCOPED_TRACE(row.what);
    // Position reports are told apart by their order: the first belongs to the ASCII probe, the
    // second to the glyph. Column 3 means one character and its repeat, column 2 the character
    // alone. So "2;3R" then "2;2R" proves REP for ASCII only, and "2;4R" for the glyph means three
    // columns, hence no UTF-8.
    ReplyScanner scanner(QueryBatch(QueryReach::kAll, true, true));
    for (const std::string& chunk : row.chunks) scanner.Feed(chunk);
    // The primary attributes finish the scan, and so does the last position report where they
    // never come. A report that follows the attributes is still taken as a reply, not as a key.
    EXPECT_EQ(scanner.Finished(), row.finished);
    EXPECT_TRUE(row.says(scanner.report()));
    EXPECT_EQ(Printable(scanner.TakeKeyBytes()), Printable(row.typed));
  }
}

// What the deadline cut off goes to the keyboard, which drops the reply whole when the rest comes.
TEST(ReplyScanner, AReplyCutOffByTheDeadlineNeverReachesAMenu) {
  ReplyScanner scanner;
  scanner.Feed("q\x1bP>|XTe");
  keyboard::KeyDecoder decoder;
  // The scanner hands on "q" and the bare opening Esc P; the text already received is dropped. The
  // decoder then sees a string that opens, runs through "rm(379)" and is closed by Esc \, followed
  // by a late attributes reply. Neither may yield a key.
  const std::string late = scanner.TakeKeyBytes() + "rm(379)\x1b\\\x1b[?1;2cz";
  EXPECT_EQ(keyboard::Decode(decoder, {late}),
            (std::vector<keyboard::Key>{keyboard::Character('q'), keyboard::Character('z')}));
}

TEST(TerminalDescription, TheBestKeyboardProtocolAndWhatGivesTheTerminalBack) {
  // A report and what Describe must make of it: the protocol chosen, the bytes that turn it on and
  // the bytes that undo it.
  struct Row {
    const char* what;
    TerminalReport report;
    KeyboardProtocol protocol;
    const char* on;
    const char* back;
  };
  // The first row could have either protocol, and kitty's wins. Known terminals overrule their
  // replies: libvterm's version and VTE's secondary attributes both lead to kLegacy. Mode 1036 is
  // given back only if it was turned on: the xterm that had it set gets neither "?1036h" nor
  // "?1036l".
  const Row rows[] = {
      {"kitty",
       {.kittyKeyboard = true, .metaSendsEscape = ModeState::kReset},
       KeyboardProtocol::kKitty,
       "\x1b[>1u",
       "\x1b[<u"},
      {"Vim's terminal, which reports Alt-letters as CSI 27 u and the letter under the protocol",
       {.version = "libvterm(0.3)", .kittyKeyboard = true},
       KeyboardProtocol::kLegacy,
       "",
       ""},
      {"xterm",
       {.metaSendsEscape = ModeState::kReset},
       KeyboardProtocol::kXtermModifiers,
       "\x1b[?1036h\x1b[>4;2m",
       "\x1b[>4m\x1b[?1036l"},
      {"xterm with meta sending Esc already",
       {.version = "XTerm(379)", .metaSendsEscape = ModeState::kSet},
       KeyboardProtocol::kXtermModifiers,
       "\x1b[>4;2m",
       "\x1b[>4m"},
      {"VTE, whose Alt always sends Esc",
       {.secondary = SecondaryAttributes{65, 7006}, .metaSendsEscape = ModeState::kSet},
       KeyboardProtocol::kLegacy,
       "",
       ""},
      {"a terminal that knows neither",
       {.metaSendsEscape = ModeState::kNotReported},
       KeyboardProtocol::kLegacy,
       "",
       ""},
      {"synchronized output", {.synchronizedOutput = ModeState::kReset}, KeyboardProtocol::kLegacy, "", "\x1b[?2026l"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The arguments after the report are the same for each row, so the report alone makes the
    // difference.
    const TerminalDescription terminal = Describe(row.report, ColorDepth::kTrueColor, true, false);
    EXPECT_EQ(terminal.keyboard, row.protocol);
    EXPECT_EQ(Printable(KeyboardOn(terminal)), Printable(row.on));
    // The last row has no keyboard protocol to undo, yet must end synchronized output, so that a
    // terminal given back in the middle of an update does not go on holding its screen.
    EXPECT_EQ(Printable(TerminalBack(terminal)), Printable(row.back));
  }
}

// Keypad transmit mode comes on first and goes last, around the keyboard protocol.
TEST(TerminalDescription, KeypadTransmitModeAroundTheKeyboardProtocol) {
  TerminalDescription terminal = Describe({.kittyKeyboard = true}, ColorDepth::kTrueColor, true, false);
  // The keypad strings are set on the finished description, and both functions read them when
  // called. What was turned on last is undone first, as with nested brackets.
  terminal.keypadOn = "\x1b[?1h\x1b=";
  terminal.keypadOff = "\x1b[?1l\x1b>";
  EXPECT_EQ(Printable(KeyboardOn(terminal)), Printable("\x1b[?1h\x1b=\x1b[>1u"));
  EXPECT_EQ(Printable(TerminalBack(terminal)), Printable("\x1b[<u\x1b[?1l\x1b>"));
}

TEST(TerminalDescription, SynchronizedOutputAndMarginsWhereTheModesCanChange) {
  // An empty report stands for a terminal that answered nothing: both abilities are off and the
  // update brackets are empty, so they can be written without asking first.
  const TerminalDescription plain = Describe({}, ColorDepth::k16, true, false);
  EXPECT_FALSE(plain.synchronizedOutput);
  EXPECT_FALSE(plain.leftRightMargins);
  EXPECT_EQ(UpdateBegin(plain), "");
  EXPECT_EQ(UpdateEnd(plain), "");
  // kReset means off now but open to change, which is what makes a mode usable. A mode fixed at
  // off, or not reported, counts as missing in the last case.
  const TerminalDescription able = Describe(
      {.synchronizedOutput = ModeState::kReset, .leftRightMargins = ModeState::kReset}, ColorDepth::k16, true, false);
  EXPECT_TRUE(able.synchronizedOutput);
  EXPECT_TRUE(able.leftRightMargins);
  EXPECT_EQ(UpdateBegin(able), "\x1b[?2026h");
  EXPECT_EQ(UpdateEnd(able), "\x1b[?2026l");
  const TerminalDescription fixed =
      Describe({.synchronizedOutput = ModeState::kPermanentlyReset, .leftRightMargins = ModeState::kNotReported},
               ColorDepth::k16, true, false);
  EXPECT_FALSE(fixed.synchronizedOutput);
  EXPECT_FALSE(fixed.leftRightMargins);
}

TEST(KnownTerminals, ThoseThatNameThemselvesAsShowingDirectColour) {
  struct Row {
    std::string version;
    std::optional<SecondaryAttributes> secondary;
    std::string term;
    bool known;
  };
  // The first number of the secondary attributes is shared by different terminals, so the second
  // decides: {0, 100} is unknown while {0, 136} and {0, 276} are known, and {64, 0} differs from
  // {64, 20}. TERM settles the rows without any reply, where "st-256color" is known and
  // "xterm-256color" is not.
  const Row rows[] = {
      {"XTerm(379)", std::nullopt, "xterm", true},
      {"", SecondaryAttributes{41, 379}, "xterm", true},   // xterm without XTVERSION's answer
      {"", SecondaryAttributes{41, 200}, "xterm", false},  // an xterm from before direct colour
      {"", SecondaryAttributes{85, 95}, "rxvt-unicode-256color", true},
      {"", SecondaryAttributes{65, 7000}, "xterm-256color", true},  // VTE 0.70
      {"kitty(0.26.5)", SecondaryAttributes{1, 4000}, "xterm-kitty", true},
      {"", SecondaryAttributes{1, 115}, "xterm-256color", false},  // a VT220 as many say they are
      {"", SecondaryAttributes{0, 100}, "xterm-256color", false},
      {"", SecondaryAttributes{0, 136}, "xterm", true},                  // PuTTY
      {"", SecondaryAttributes{64, 0}, "xterm-256color", true},          // zutty
      {"", SecondaryAttributes{64, 20}, "xterm-256color", false},        // a VT520 with firmware
      {"", SecondaryAttributes{0, 276}, "xterm-256color", true},         // xterm.js
      {"", SecondaryAttributes{24, 279}, "mlterm", false},               // mlterm: 256 colours at best
      {"tmux 3.3a", SecondaryAttributes{84, 0}, "tmux-256color", true},  // whatever its client shows
      {"tmux 3.3a", SecondaryAttributes{84, 0}, "xterm-256color", true},
      {"", SecondaryAttributes{83, 40900}, "xterm-256color", false},  // GNU screen
      {"", std::nullopt, "st-256color", true},                        // st answers neither
      {"", std::nullopt, "stterm-256color", true},
      {"", std::nullopt, "xterm-256color", false},  // mosh
      {"", std::nullopt, "", false},
  };
  for (const Row& row : rows) {
    TerminalReport report;
    report.version = row.version;
    report.secondary = row.secondary;
    // In the failure message a 0 stands both for no secondary attributes and for an id of 0; the
    // version and TERM beside it help to tell the rows apart.
    EXPECT_EQ(KnownToShowDirectColor(report, row.term), row.known)
        << row.version << " " << (row.secondary ? row.secondary->id : 0) << " " << row.term;
  }
}

// PuTTY alone sends Ctrl with the cursor keys as CSI A to D.
TEST(KnownTerminals, PuttySendsCtrlCursorKeysAsCsi) {
  // Both terminals here answer with id 0, so the test has to look at the second number too. An
  // empty report must not pass for id 0.
  EXPECT_TRUE(KnownToSendCtrlCursorKeysAsCsi({.secondary = SecondaryAttributes{0, 136}}));
  EXPECT_FALSE(KnownToSendCtrlCursorKeysAsCsi({.secondary = SecondaryAttributes{0, 276}}));  // xterm.js
  EXPECT_FALSE(KnownToSendCtrlCursorKeysAsCsi({}));
}

// GNU screen and dvtm erase in their default colours whatever TERM they give.
TEST(KnownTerminals, GnuScreenAndDvtmEraseInTheirDefaultColours) {
  EXPECT_TRUE(KnownToEraseInDefaultColours({.secondary = SecondaryAttributes{83, 40900}}, false));
  // The flag is enough by itself: the report is empty here, so nothing in it could give the
  // answer.
  EXPECT_TRUE(KnownToEraseInDefaultColours({}, true));
  EXPECT_FALSE(KnownToEraseInDefaultColours({.secondary = SecondaryAttributes{84, 0}}, false));  // tmux
  EXPECT_FALSE(KnownToEraseInDefaultColours({}, false));
}

// The Linux console answers the primary attributes as a VT102 alone, also under another TERM.
TEST(KnownTerminals, TheLinuxConsoleBrightensByBold) {
  // Real reply bytes go through a scanner, so the parsing of the attributes is tested along with
  // the rule. The lambda returns the report by value, as the scanner ends with the call.
  const auto scanned = [](std::string_view replies) {
    ReplyScanner scanner;
    scanner.Feed(replies);
    return scanner.report();
  };
  EXPECT_TRUE(KnownToBrightenByBold(scanned("\x1b[?6c"), "xterm"));
  // With an empty report TERM alone decides, and a suffix does not matter: "linux-16color" counts
  // like "linux". Above, the reply alone is enough under the name "xterm".
  EXPECT_TRUE(KnownToBrightenByBold({}, "linux"));
  EXPECT_TRUE(KnownToBrightenByBold({}, "linux-16color"));
  EXPECT_FALSE(KnownToBrightenByBold(scanned("\x1b[?64;1;2;6;22c"), "xterm"));  // xterm names 6 among others
  EXPECT_FALSE(KnownToBrightenByBold(scanned("\x1b[?1;2c"), "screen"));
  EXPECT_FALSE(KnownToBrightenByBold({}, "xterm"));
}

}  // namespace
}  // namespace crt::console
