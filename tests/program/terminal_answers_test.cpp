// The program on terminals that answer its start-up queries in different ways: at once, never,
// with keys typed in between, or late; the keyboard protocol that the answers choose, given back
// on the way out; and the exact VGA colours where the terminal says it shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "tests/keyboard/decode_helpers.h"
#include "tests/program/program_test.h"

namespace program_tests {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::literals;
using crt::keyboard::Printable;

constexpr std::string_view kPrimaryQuery = "\x1b[c";

// A terminal that answers the start-up batch, once it sees its closing query, with these bytes.
std::function<std::string(std::string_view)> AnswersWith(std::string replies) {
  return [replies](std::string_view output) {
    return output.find(kPrimaryQuery) != std::string_view::npos ? replies : std::string();
  };
}

// What xterm 379 and kitty 0.26.5 answered to the batch under Xvfb, in their default settings.
const std::string kXtermReplies =
    "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1bP1$r0;48:2::1:2:3m\x1b\\\x1b[?2026;0$y\x1b[?1036;2$y"
    "\x1b[?69;2$y\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::string kKittyReplies =
    "\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c\x1bP1$r48:2:1:2:3m\x1b\\\x1bP0+r524742\x1b\\\x1b[?0u"
    "\x1b[?2026;2$y\x1b[?1036;0$y\x1b[?69;0$y\x1b[?62;c";

class TerminalAnswersTest : public ProgramTest {
 protected:
  harness::Options Answering(std::string replies) {
    harness::Options options = Options();
    options.answer = AnswersWith(std::move(replies));
    return options;
  }
  // How long the main menu takes to show.
  Clock::duration TimeToMainMenu(const harness::Options& options) {
    const Clock::time_point start = Clock::now();
    Start(options);
    EXPECT_TRUE(session->WaitForTextOnRow(" select... ", 10)) << Dump();
    const Clock::duration taken = Clock::now() - start;
    EXPECT_TRUE(session->WaitQuiet()) << Dump();
    return taken;
  }
  const std::string& Output() { return session->Output(); }
};

TEST_F(TerminalAnswersTest, ATerminalThatNeverAnswersCostsAtMostTheBoundedWait) {
  const Clock::duration answered = TimeToMainMenu(Answering(kXtermReplies));
  session.reset();
  harness::Options silent = Options();
  silent.answer = [](std::string_view) { return std::string(); };
  const Clock::duration unanswered = TimeToMainMenu(silent);
  // 150 ms of waiting, and a margin for a loaded machine that is still far below a wait that
  // lasts until some key comes.
  EXPECT_LT(unanswered - answered, std::chrono::milliseconds(150 + 250 * harness::kSlowdown));
  // It goes on as a terminal without a keyboard protocol, and keys work.
  EXPECT_EQ(Output().find("\x1b[>1u"), std::string::npos);
  EnterMenu('1');
}

TEST_F(TerminalAnswersTest, AKeyTypedWhileTheTerminalIsAskedIsKept) {
  Start(Answering("\x1b[>1;4000;26c\x1b[?0u1\x1b[?2026;2$y\x1b[?62;c"));
  ASSERT_TRUE(session->WaitForTextOnRow("--- CRT-Test ---", 1)) << Dump();
  ASSERT_TRUE(session->WaitForTextOnRow(" select... ", 22)) << Dump();
}

TEST_F(TerminalAnswersTest, RepliesAndReportsThatComeLateNeverReachAMenu) {
  Start();
  WaitForMainMenu();
  EnterMenu('1');
  // clang-format off
  const char* const late[] = {
      "\x1bP>|XTerm(379)\x1b\\",
      "\x1bP1$r0;48:2::1:2:3m\x1b\\",
      "\x1bP1+r524742\x1b\\",
      "\x1b[?64;1;2c",
      "\x1b[>41;379;0c",
      "\x1b[?2026;2$y",
      "\x1b[?1u",
      "\x1b]11;rgb:0000/0000/0000\x07",
      "\x1b]10;rgb:aa/aa/aa\x1b\\",
      "\x1b_Gi=1;OK\x1b\\",
      "\x1b[I",
      "\x1b[O",
      "\x1b[M 0!",
      "\x1b[<0;16;5M",
      "\x1b[?1;2$y",
      "\xc2\x9b"
      "1;5A",
      "\x9b"
      "2~",
      "\x1b[99;9;9;9~",
      "\x1b[2;3R",
      "\x1b[1;1R",  // the repeat probe's position report, dvtm's
  };
  // clang-format on
  for (const char* reply : late) {
    SCOPED_TRACE("typed: " + Printable(reply));
    const std::size_t before = Output().size();
    session->Type(reply);
    ASSERT_TRUE(session->WaitQuiet()) << Dump();
    EXPECT_EQ(Output().size(), before) << "the program answered: " << Printable(Output().substr(before));
  }
  Press("x");
  EXPECT_EQ(Row(22), " select... x  <120>") << Dump();
}

TEST_F(TerminalAnswersTest, KeysThatOnceQuitNowGiveThePcsCodes) {
  Start();
  WaitForMainMenu();
  EnterMenu('1');
  const struct {
    const char* bytes;
    const char* echo;
  } keys[] = {
      {"\x1b\x7f", ">> \xe2\x99\xab  <14>"},  // Alt-Backspace
      {"\x1b[9;5u", ">> \xc3\xb6  <148>"},    // kitty's Ctrl-Tab
      {"\x1c", "\xe2\x88\x9f  <28>"},         // Ctrl-\, no longer a way out
      {"\x1b[1;3A", ">> \xc3\xbf  <152>"},    // Alt-Up
  };
  for (const auto& key : keys) {
    SCOPED_TRACE("typed: " + Printable(key.bytes));
    Press(key.bytes);
    EXPECT_TRUE(Row(22).starts_with(std::string(" select... ") + key.echo)) << Dump();
    EXPECT_TRUE(Row(1).find("--- CRT-Test ---") != std::string::npos) << Dump();
  }
}

TEST_F(TerminalAnswersTest, KittyFlagsPushedThenPoppedAndUpdatesSynchronized) {
  Start(Answering(kKittyReplies));
  WaitForMainMenu();
  const std::size_t pushed = Output().find("\x1b[>1u");
  ASSERT_NE(pushed, std::string::npos) << Printable(Output());
  EXPECT_NE(Output().find("\x1b[?2026h", pushed), std::string::npos);
  // Ctrl-Z as kitty sends it suspends: the flags popped, and pushed again on resume. (The
  // harness's program leads an orphaned process group, which the kernel lets go on at once.)
  const std::size_t beforeSuspend = Output().size();
  session->Type("\x1b[122;5u");
  ASSERT_TRUE(session->WaitFor([&](const harness::Screen&) {
    return Output().find("\x1b[>1u", beforeSuspend) != std::string::npos;
  })) << Printable(Output().substr(beforeSuspend));
  EXPECT_LT(Output().find("\x1b[<u", beforeSuspend), Output().find("\x1b[>1u", beforeSuspend));
  ASSERT_TRUE(session->WaitForTextOnRow(" select... ", 10)) << Dump();
  session->Type("\x1b[99;5u");  // Ctrl-C as kitty sends it
  EXPECT_EQ(session->WaitExit(), harness::Exited(255));
  const std::string& output = Output();
  EXPECT_GT(output.rfind("\x1b[<u"), output.rfind("\x1b[>1u"));
  EXPECT_GT(output.rfind("\x1b[?2026l"), output.rfind("\x1b[?2026h"));
  EXPECT_EQ(session->TerminalModes(), session->InitialTerminalModes());
}

// Under either keyboard protocol Ctrl-C is a sequence, typed here behind keys that each run the
// sound test, a quarter of a second: it ends the program at once all the same.
TEST_F(TerminalAnswersTest, CtrlCAsASequenceBehindKeysTypedFarAheadEndsAtOnce) {
  const struct {
    const char* terminal;
    const std::string& replies;
    const char* ctrlC;
  } cases[] = {
      {"kitty", kKittyReplies, "\x1b[99;5u"},
      {"xterm", kXtermReplies, "\x1b[27;5;99~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.terminal);
    Start(Answering(c.replies));
    WaitForMainMenu();
    EnterMenu('1');
    const Clock::time_point start = Clock::now();
    session->Type(std::string(8 * 1024, '9') + c.ctrlC);
    EXPECT_EQ(session->WaitExit(harness::Duration(1'000 * harness::kSlowdown)), harness::Exited(255));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1'000 * harness::kSlowdown));
    EXPECT_EQ(session->TerminalModes(), session->InitialTerminalModes());
    session.reset();
  }
}

TEST_F(TerminalAnswersTest, XtermKeyboardModesTurnedOnAndGivenBack) {
  Start(Answering(kXtermReplies));
  WaitForMainMenu();
  const std::size_t on = Output().find("\x1b[?1036h\x1b[>4;2m");
  ASSERT_NE(on, std::string::npos) << Printable(Output());
  EXPECT_EQ(Output().find("\x1b[?2026h"), std::string::npos);  // xterm 379 has no mode 2026
  Press("\x1b[27;3;127~");                                     // Alt-Backspace under modifyOtherKeys
  Press("0");
  EXPECT_EQ(session->WaitExit(), harness::Exited(0));
  EXPECT_GT(Output().rfind("\x1b[>4m\x1b[?1036l"), on);
}

// REP only for the kinds of glyph that the terminal proved it repeats, by the position reports
// that answer the start-up probes: none where it ignores REP (mosh, GNU screen), after ASCII
// alone where it repeats ASCII alone (tmux); the character table's rules of box-drawing glyphs
// are right either way.
TEST_F(TerminalAnswersTest, RepeatOnlyForTheGlyphsThatTheTerminalProvedItRepeats) {
  const struct {
    const char* terminal;
    const char* reports;
    bool ascii, glyphs;
  } cases[] = {
      {"REP ignored", "\x1b[2;2R\x1b[2;2R", false, false},
      {"REP of ASCII alone", "\x1b[2;3R\x1b[2;2R", true, false},
      {"REP of every glyph", "\x1b[2;3R\x1b[2;3R", true, true},
      {"no position reports", "", false, false},
  };
  const std::regex repeat("\x1b\\[[0-9]*b");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.terminal);
    Start(Answering(std::string(c.reports) + "\x1b[?62c"));
    WaitForMainMenu();
    EnterMenu('1');
    Press("4");
    EXPECT_EQ(Screen().RowCp437(24), std::string(79, '\xC4')) << Dump();
    const std::string drawn = Output().substr(Output().find(kPrimaryQuery) + kPrimaryQuery.size());
    bool afterAscii = false, afterGlyph = false;
    for (auto match = std::sregex_iterator(drawn.begin(), drawn.end(), repeat); match != std::sregex_iterator();
         ++match) {
      const auto before = static_cast<unsigned char>(drawn[static_cast<std::size_t>(match->position()) - 1]);
      (before < 0x80 ? afterAscii : afterGlyph) = true;
    }
    EXPECT_EQ(afterAscii, c.ascii);
    EXPECT_EQ(afterGlyph, c.glyphs);
    session.reset();
  }
}

// Keypad transmit mode (terminfo smkx and rmkx) while the program has the keyboard: on with the
// first frame, off while it is suspended, on again when it resumes, off on the way out.
TEST_F(TerminalAnswersTest, KeypadTransmitModeWhileTheProgramHasTheKeyboard) {
  constexpr std::string_view kOn = "\x1b[?1h\x1b=";   // xterm-256color's smkx
  constexpr std::string_view kOff = "\x1b[?1l\x1b>";  // and rmkx
  Start();
  WaitForMainMenu();
  const std::size_t on = Output().find(kOn);
  ASSERT_NE(on, std::string::npos) << Printable(Output());
  EXPECT_GT(on, Output().find(kPrimaryQuery));
  const std::size_t beforeSuspend = Output().size();
  session->Type("\x1a");  // Ctrl-Z: the program's orphaned process group goes on at once
  ASSERT_TRUE(session->WaitFor([&](const harness::Screen&) {
    return Output().find(kOn, beforeSuspend) != std::string::npos;
  })) << Printable(Output().substr(beforeSuspend));
  EXPECT_LT(Output().find(kOff, beforeSuspend), Output().find(kOn, beforeSuspend));
  ASSERT_TRUE(session->WaitForTextOnRow(" select... ", 10)) << Dump();
  Press("0");
  EXPECT_EQ(session->WaitExit(), harness::Exited(0));
  EXPECT_GT(Output().rfind(kOff), Output().rfind(kOn));
}

// The main menu's magenta header row: exact where the terminal shows 24-bit colour, without
// COLORTERM or any setting saying so; from the 256-colour palette where it does not answer.
TEST_F(TerminalAnswersTest, ExactVgaColoursWhereTheTerminalSaysItShowsThem) {
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "xterm's answers" : "no answers");
    harness::Options options = Answering(answers ? kXtermReplies : "");
    options.environment["COLORTERM"] = std::nullopt;
    Start(options);
    WaitForMainMenu();
    const harness::Colour header = Screen().Cell(1, 1).bg;
    EXPECT_EQ(header.index == -1, answers) << "palette index " << header.index;
    EXPECT_EQ(header.pc, 5);
    session.reset();
  }
}

// What the program echoed to its redirected output, which it writes out as it ends: '1' is typed
// last, and once its menu shows, Ctrl-C ends the program.
std::string EchoedToTheFile(harness::Session& session, const std::filesystem::path& file) {
  session.Type("1");
  EXPECT_TRUE(session.WaitForTextOnRow("--- CRT-Test ---", 1)) << session.Dump();
  session.Type("\x03");
  EXPECT_EQ(session.WaitExit(), harness::Exited(255));
  return ProgramTest::ReadFile(file);
}

constexpr std::string_view kXyzEchoes = "x  <120>  y  <121>  z  <122>  1  <49>  ";

// Hostile replies, each as the answer to the start-up batch and again at the main menu: whole,
// cut by a gap longer than the Esc wait, and split in two at every byte. Their bodies are digits
// that the menus act on ('1' opens the CRT menu, '2' then '5' runs the execution test): only the
// keys typed around them are echoed.
TEST_F(TerminalAnswersTest, RepliesOfAnyLengthAndContentNeverBecomeKeys) {
  // Of a body's length: 100 kB, at start-up and typed afterwards.
  const auto dcs = [](std::size_t length) { return "\x1bP>|" + std::string(length, '2') + "5\x1b\\"; };
  const auto osc = [](std::size_t length) { return "\x1b]11;" + std::string(length, '1') + "\x07"; };
  const auto csi = [](std::size_t length) {
    std::string ones;
    while (ones.size() < length) ones += "1;";
    return "\x1b[" + ones + "R";
  };
  const auto inside = [](std::size_t) {
    return "\x1bP>|1\0\x9c\x90\xff\xc3"
           "25\x1b\\"s;
  };
  const auto status = [](std::size_t) { return "\x1bP1$r0;48:2::1:2:3m\x1b\\"s; };
  const struct {
    const char* what;
    std::function<std::string(std::size_t)> reply;
  } replies[] = {
      {"a long DCS", dcs},         {"a long OSC", osc},
      {"a long CSI", csi},         {"NUL, C1 bytes and invalid UTF-8 inside", inside},
      {"a DECRQSS reply", status},
  };
  for (const auto& row : replies) {
    SCOPED_TRACE(row.what);
    const std::string reply = row.reply(100'000);
    harness::Options options = Answering(kXtermReplies + reply);
    options.stdoutFile = work / "out.txt";
    Start(options);
    WaitForMainMenu();
    session->Type("x");
    session->Type(reply);
    const std::size_t cut = reply.size() / 2;
    session->Type(reply.substr(0, cut));
    session->WaitQuiet(std::chrono::milliseconds(300));  // longer than the Esc wait
    session->Type(reply.substr(cut));
    if (reply.size() < 64) {
      for (std::size_t at = 1; at < reply.size(); ++at) {
        session->Type(reply.substr(0, at));
        session->Type(reply.substr(at));
      }
    }
    session->Type("yz");
    EXPECT_EQ(Printable(EchoedToTheFile(*session, work / "out.txt")), Printable(kXyzEchoes));
  }
}

// A paste far larger than any queue, of text, cursor and function keys, Alt and Ctrl with keys:
// each key echoed once, in order, and nothing else; Ctrl-C after it still ends the program.
TEST_F(TerminalAnswersTest, APasteOfAnySizeIsEchoedKeyByKey) {
  const struct {
    const char* bytes;
    const char* echo;
  } kinds[] = {
      {"a", "a  <97>  "},
      {"\x1b[A", ">> H  <72>  "},
      {"\x1bOP", ">> ;  <59>  "},
      {"\x1b"
       "f",
       ">> !  <33>  "},
      {"\x1b[1;5C", ">> t  <116>  "},
      {"b", "b  <98>  "},
      {"\x1b[15~", ">> ?  <63>  "},
      {"\x1b"
       "z",
       ">> ,  <44>  "},
  };
  std::string paste;
  std::string echoes;
  for (std::size_t i = 0; i < 40'000; ++i) {
    const auto& kind = kinds[(i * 5 + i / 7) % std::size(kinds)];
    paste += kind.bytes;
    echoes += kind.echo;
  }
  harness::Options options = Options();
  options.stdoutFile = work / "out.txt";
  Start(options);
  WaitForMainMenu();
  session->Type(paste);
  echoes += "1  <49>  ";
  const std::string echoed = EchoedToTheFile(*session, work / "out.txt");
  EXPECT_EQ(echoed.size(), echoes.size());
  EXPECT_TRUE(echoed == echoes) << "first difference at byte "
                                << std::mismatch(echoed.begin(), echoed.end(), echoes.begin(), echoes.end()).first -
                                       echoed.begin();
}

// On a terminal of one or two rows the probes' position reports come from the first row (a 1-row
// xterm answers CSI 1 ; 3 R, Alt-F3 as a key): none is a key. Esc, read after the keys typed, ends
// the program.
TEST_F(TerminalAnswersTest, OnATerminalOfOneOrTwoRowsNoReplyIsAKey) {
  for (const int rows : {1, 2}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    harness::Options options = Options(80, rows);
    options.stdoutFile = work / "out.txt";
    Start(options);
    ASSERT_TRUE(session->WaitQuiet()) << Dump();
    session->Type("xyz\x1b");
    EXPECT_EQ(session->WaitExit(), harness::Exited(0));
    EXPECT_EQ(Printable(ReadFile(work / "out.txt")), Printable("x  <120>  y  <121>  z  <122>  \x1b  <27>  "));
  }
}
}  // namespace
}  // namespace program_tests
