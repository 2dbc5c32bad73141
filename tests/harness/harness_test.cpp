// The harness proved on its fixture program, through a real pseudo-terminal.
#include "harness/harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using harness::Exited;
using harness::KilledBy;
using harness::Session;
using testing::HasSubstr;

// How the directory begins in which a test keeps the files that it hands the fixture.
constexpr std::string_view kScratchPrefix = "harness-";

// The arguments are the fixture's commands, which it runs from left to right, so their order in a
// test is the order in which things appear on the screen.
harness::Options Fixture(std::vector<std::string> arguments) {
  harness::Options options;
  options.program = PAINT_FIXTURE_PATH;
  options.arguments = std::move(arguments);
  return options;
}

// Opens in binary mode and takes every byte up to the end. A file that cannot be opened gives an
// empty string, so a missing file fails the comparison with the expected text instead of throwing.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The same picture, told to the terminal in three colour depths, reads back the same.
class PaintedPicture : public testing::TestWithParam<const char*> {};

// Runs once for each colour depth. The program has to end before the cells are read, so that the
// picture is complete, and a failed exit check stops the test with a dump.
TEST_P(PaintedPicture, ReadsBackInPcTerms) {
  Session s(Fixture({GetParam()}));
  ASSERT_EQ(s.WaitExit(), Exited(0)) << s.Dump();
  const harness::Screen& screen = s.Screen();
  // The box begins in column 3, hence two blanks before it; the blanks after it, up to column 80,
  // are not part of the row's text.
  EXPECT_EQ(screen.RowText(2), "  ┌──┐") << screen.Dump();
  EXPECT_EQ(screen.RowText(3), "  │Hi│");
  EXPECT_EQ(screen.RowText(4), "  └──┘");
  // The same rows as code page 437 bytes: B3 is │, C0 is └, C4 is ─ and D9 is ┘. H is no hex
  // digit, so the escape \xB3 ends before it.
  EXPECT_EQ(screen.RowCp437(3), "  \xB3Hi\xB3");
  EXPECT_EQ(screen.RowCp437(4), "  \xC0\xC4\xC4\xD9");
  struct Expected {
    // The attribute is background times 16 plus foreground: yellow 14 on blue 1 is 0x1E, white 15
    // on red 4 is 0x4F.
    int column, row, cp437, attr;
  };
  for (const Expected& e :
       {Expected{3, 2, 0xDA, 0x1E}, Expected{6, 2, 0xBF, 0x1E}, Expected{3, 3, 0xB3, 0x1E}, Expected{4, 3, 'H', 0x4F},
        Expected{5, 3, 'i', 0x4F}, Expected{6, 3, 0xB3, 0x1E}, Expected{6, 4, 0xD9, 0x1E}}) {
    const harness::Cell cell = screen.Cell(e.column, e.row);
    EXPECT_EQ(cell.cp437, e.cp437) << e.column << "," << e.row;
    EXPECT_EQ(cell.Attr(), e.attr) << e.column << "," << e.row;
  }
  EXPECT_EQ(screen.Cell(2, 2).Attr(), -1) << "left in the terminal's colours";
  // Runs name their first and last column, counted from 1, with the attribute in hex; "--" stands
  // for cells whose attribute is -1.
  EXPECT_EQ(screen.AttrRuns(2), "1-2:-- 3-6:1E 7-80:--");
  EXPECT_EQ(screen.AttrRuns(3), "1-2:-- 3:1E 4-5:4F 6:1E 7-80:--");
  EXPECT_EQ(screen.RowText(6), "abcdefghijklmnop");
  for (int pc = 0; pc < 16; ++pc) {
    // Letter a, in colour 0, is in column 1, so colour pc is in column pc + 1. The modulo keeps
    // backgrounds in 0 to 7: colour 7 stands on 0, and colour 15 does too.
    const harness::Cell cell = screen.Cell(pc + 1, 6);
    EXPECT_EQ(cell.fg.pc, pc);
    EXPECT_EQ(cell.bg.pc, (pc + 1) % 8) << "colour " << pc;
  }
  EXPECT_EQ(screen.Cursor(), (harness::Position{1, 8}));
  EXPECT_TRUE(screen.CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(ColourDepths, PaintedPicture, testing::Values("truecolor", "ansi16", "256"));

// The glyphs fill row 1; the cursor command then moves to column 1 of row 2, so that the five
// styled letters land in cells 1 to 5 there.
TEST(Session, GlyphsAndStyles) {
  Session s(Fixture({"glyphs", "cursor", "1", "2", "styles"}));
  ASSERT_EQ(s.WaitExit(), Exited(0));
  const harness::Screen& screen = s.Screen();
  // The € in column 13 has no code, so the row shows "?" in its place. The FF before it is the
  // no-break space, which keeps a code of its own apart from blank 32.
  EXPECT_EQ(screen.RowCp437(1),
            "\x01\x02\x03\x7F\x80\x81\x82\xE4\xF8\xFA\xFE\xFF? "
            "\xC4\xB3\xDA\xBF\xC0\xD9\xB0\xB1\xB2\xDB")
      << screen.Dump();
  EXPECT_EQ(screen.Cell(13, 1).cp437, -1) << "€ is not in code page 437";
  // The fixture resets the style after each letter, so a cell must show its own style and nothing
  // left over from its neighbour: bold, blink, reverse, plain, then an odd colour.
  const harness::Cell bold = screen.Cell(1, 2);
  EXPECT_TRUE(bold.bold);
  EXPECT_FALSE(bold.blink);
  EXPECT_TRUE(screen.Cell(2, 2).blink);
  EXPECT_TRUE(screen.Cell(3, 2).reverse);
  const harness::Cell plain = screen.Cell(4, 2);
  EXPECT_FALSE(plain.bold || plain.blink || plain.reverse);
  EXPECT_TRUE(plain.fg.isDefault && plain.bg.isDefault);
  // A colour off the palette has no PC number but keeps its components, here blue 3 from 1;2;3.
  const harness::Cell odd = screen.Cell(5, 2);
  EXPECT_EQ(odd.fg.pc, -1) << "#010203 is not a VGA colour";
  EXPECT_EQ(odd.fg.blue, 3);
}

// The command takes the column first, the escape sequence the row first: "cursor 10 5" is sent as
// CSI 5;10H and reads back as Position{10, 5}.
TEST(Session, CursorBellsAndRawOutput) {
  Session s(Fixture({"bell", "3", "title", "cursor", "10", "5", "hide-cursor"}));
  ASSERT_EQ(s.WaitExit(), Exited(0));
  EXPECT_EQ(s.Screen().Cursor(), (harness::Position{10, 5}));
  EXPECT_FALSE(s.Screen().CursorVisible());
  EXPECT_EQ(s.BellCount(), 3) << "the BEL that ends the title is no bell";
  EXPECT_THAT(s.Output(), HasSubstr("\a\a\a\x1b]0;fixture\a\x1b[5;10H\x1b[?25l"));
}

TEST(Session, TypedKeysArriveAsTheirBytes) {
  // clang-format off
  const std::vector<std::pair<const char*, const char*>> keys = {
      {"F5", "1B 5B 31 35 7E"}, {"Alt-x", "1B 78"}, {"Ctrl-Up", "1B 5B 31 3B 35 41"},
      {"Enter", "0D"},         {"Ctrl-C", "03"},
  };
  // clang-format on
  std::vector<std::string> arguments(keys.size(), "key");
  // One "key" command for each entry; each reads one key and ends its answer with a line break, so
  // entry i is prompted for and answered on row i + 1.
  Session s(Fixture(arguments));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    // The fixture writes its prompt after it has entered raw mode. A key typed sooner could meet
    // the terminal's normal input handling, where Ctrl-C raises a signal and Enter arrives as a
    // line feed.
    ASSERT_TRUE(s.WaitForTextOnRow("key?", row)) << s.Dump();
    s.Key(keys[i].first);
    EXPECT_TRUE(s.WaitForTextOnRow(std::string("key? ") + keys[i].second, row)) << keys[i].first << "\n" << s.Dump();
  }
  EXPECT_EQ(s.WaitExit(), Exited(0));
}

// The text mixes CR LF, a bare LF and bytes that are not valid UTF-8, so a translation on the way
// would change it. The tty command shows that redirecting both handles still leaves /dev/tty
// usable, and that the session's output holds none of the redirected text.
TEST(Session, RedirectedHandlesGetTheirBytesExactly) {
  test_support::TempDir dir(kScratchPrefix);
  const std::string text = "A\r\nB\nbinary \x01\xfe\xff end";
  harness::Options options = Fixture({"stdout", text, "stderr", "to stderr\n", "tty", "on screen"});
  options.stdoutFile = dir.path() / "out";
  options.stderrFile = dir.path() / "err";
  Session s(options);
  ASSERT_EQ(s.WaitExit(), Exited(0));
  EXPECT_EQ(ReadFile(dir.path() / "out"), text) << "no newline translation on a file";
  EXPECT_EQ(ReadFile(dir.path() / "err"), "to stderr\n");
  EXPECT_EQ(s.Output(), "on screen") << "the terminal stays the controlling terminal";
}

// The stdout command comes first because the tty command ends the program with code 4. Its text
// still reaches the screen: the handle is connected to the terminal even though /dev/tty cannot be
// opened.
TEST(Session, WithoutAControllingTerminal) {
  harness::Options options = Fixture({"stdout", "on the handle", "tty", "never"});
  options.controllingTerminal = false;
  Session s(options);
  EXPECT_EQ(s.WaitExit(), Exited(4)) << "the fixture could not open /dev/tty";
  EXPECT_EQ(s.Screen().RowText(1), "on the handle");
}

TEST(Session, StandardInputFromAFile) {
  test_support::TempDir dir(kScratchPrefix);
  // The length is given explicitly because the text holds a NUL byte, where construction from a
  // plain C string would stop.
  const std::string text = std::string("line 1\r\nline 2\n\x1a\0end", 19);
  // The temporary stream is closed at the end of this statement, so the file is written out before
  // the session opens it.
  std::ofstream(dir.path() / "in", std::ios::binary) << text;
  harness::Options options = Fixture({"copy-stdin"});
  options.stdinFile = dir.path() / "in";
  options.stdoutFile = dir.path() / "out";
  Session s(options);
  ASSERT_EQ(s.WaitExit(), Exited(0));
  EXPECT_EQ(ReadFile(dir.path() / "out"), text);
}

TEST(Session, ResizeReachesTheProgramAndTheScreen) {
  // The last "wait" keeps the program alive while the new size is checked.
  Session s(Fixture({"size", "wait-resize", "size", "wait"}));
  // The fixture blocks SIGWINCH and installs its handler before it writes "waiting", so a resize
  // after this point cannot be missed.
  ASSERT_TRUE(s.WaitForText("waiting")) << s.Dump();
  EXPECT_EQ(s.Screen().RowText(1), "size 80x25");
  s.Resize(100, 30);
  ASSERT_TRUE(s.WaitForText("size 100x30")) << s.Dump();
  EXPECT_EQ(s.Screen().Columns(), 100);
  EXPECT_EQ(s.Screen().Rows(), 30);
}

// The codes include both ends of the 8-bit exit status, 0 and 255. The second program then stays
// alive until it is signalled, which lets one session show a wait that times out, death by a
// signal and a wait on a program that has ended.
TEST(Session, ExitCodesSignalsAndTimeouts) {
  for (int code : {0, 1, 201, 255}) {
    Session s(Fixture({"exit", std::to_string(code)}));
    EXPECT_EQ(s.WaitExit(), Exited(code));
  }
  Session waiting(Fixture({"tty", "ready", "wait"}));
  ASSERT_TRUE(waiting.WaitForText("ready"));
  EXPECT_EQ(waiting.WaitExit(std::chrono::milliseconds(100)), harness::StillRunning());
  EXPECT_FALSE(waiting.WaitForText("never", std::chrono::milliseconds(100)));
  waiting.Signal(SIGTERM);
  EXPECT_EQ(waiting.WaitExit(), KilledBy(SIGTERM));
  EXPECT_FALSE(waiting.WaitForText("never")) << "an ended program fails a wait at once";
}

// The program pauses after its text and does not exit, so the wait has to end on silence and not
// on the program's end.
TEST(Session, WaitQuietEndsWhenOutputStops) {
  Session s(Fixture({"tty", "ready", "wait"}));
  EXPECT_TRUE(s.WaitQuiet());
  EXPECT_EQ(s.Screen().RowText(1), "ready");
}

// A program that writes more than is read comes to wait to write; once it is read, it no longer waits.
TEST(Session, WaitsToWriteWhileAProgramWritesMoreThanIsRead) {
  // A million BELs are far more than a pseudo-terminal buffers, so the fixture blocks in write
  // until the session reads. "written" can appear only after all of them have been taken; the
  // program then pauses and is no longer writing.
  Session s(Fixture({"bell", "1000000", "tty", "written", "wait"}));
  EXPECT_TRUE(s.WaitUntilItWaitsToWrite());
  ASSERT_TRUE(s.WaitForText("written"));
  EXPECT_FALSE(s.WaitsToWrite());
}

TEST(Session, TerminalModesShowWhetherTheProgramPutThemBack) {
  struct Case {
    const char* command;
    bool restored;
  };
  for (const Case& c : {Case{"key", true}, Case{"raw", false}}) {
    Session s(Fixture({c.command, "exit", "0"}));
    // The key command puts the modes back after it has read a key, so one must be typed before the
    // program can end. The raw command waits for nothing and leaves the modes changed.
    if (c.restored) {
      ASSERT_TRUE(s.WaitForText("key?"));
      s.Key("Esc");
    }
    ASSERT_EQ(s.WaitExit(), Exited(0));
    EXPECT_EQ(s.TerminalModes() == s.InitialTerminalModes(), c.restored)
        << c.command << ": " << s.TerminalModes() << " vs " << s.InitialTerminalModes();
  }
}

TEST(Session, EnvironmentAndWorkingDirectory) {
  test_support::TempDir dir(kScratchPrefix);
  // Both variables are set in the test's own process, where a child would inherit them.
  // KALVINOR_SCREEN must be missing from the child although the options do not mention it;
  // HARNESS_GONE is removed by its nullopt entry.
  setenv("KALVINOR_SCREEN", "40x10", 1);
  setenv("HARNESS_GONE", "x", 1);
  harness::Options options = Fixture({"env", "TERM", "env", "COLORTERM", "env", "LC_ALL", "env", "KALVINOR_SCREEN",
                                      "env", "HARNESS_GONE", "env", "HARNESS_ADDED", "pwd"});
  options.environment = {{"HARNESS_ADDED", "yes"}, {"HARNESS_GONE", std::nullopt}};
  options.workingDirectory = dir.path();
  Session s(options);
  ASSERT_EQ(s.WaitExit(), Exited(0));
  // Later tests in this process must not inherit these values.
  unsetenv("KALVINOR_SCREEN");
  unsetenv("HARNESS_GONE");
  // Each command answers with one line, so entry i is on row i + 1. The path is made canonical
  // because getcwd reports the directory with symbolic links resolved.
  const std::vector<std::string> expected = {"TERM=xterm-256color",
                                             "COLORTERM=truecolor",
                                             "LC_ALL=C.UTF-8",
                                             "KALVINOR_SCREEN unset",
                                             "HARNESS_GONE unset",
                                             "HARNESS_ADDED=yes",
                                             std::filesystem::canonical(dir.path()).string()};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(s.Screen().RowText(static_cast<int>(i) + 1), expected[i]) << s.Dump();
  }
}

TEST(Session, StartFailuresAreReported) {
  struct Case {
    harness::Options options;
    const char* message;
  };
  harness::Options missingProgram = Fixture({});
  missingProgram.program = "/nonexistent/program";
  harness::Options missingDirectory = Fixture({});
  missingDirectory.workingDirectory = "/nonexistent/directory";
  harness::Options missingInput = Fixture({});
  missingInput.stdinFile = "/nonexistent/input";
  // Each case spoils one option and leaves the others usable, so the message must name the step
  // that failed.
  for (const Case& c : {Case{missingProgram, "cannot run it for /nonexistent/program"},
                        Case{missingDirectory, "cannot change to the working directory"},
                        Case{missingInput, "cannot open /nonexistent/input"}}) {
    // The constructor itself must throw. Catching the exception by hand gives access to its text,
    // which must hold both the step and the system's reason; reaching the line after the
    // constructor is a failure.
    try {
      Session s(c.options);
      ADD_FAILURE() << "started: " << c.message;
    } catch (const std::runtime_error& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
      EXPECT_THAT(error.what(), HasSubstr("No such file or directory"));
    }
  }
}

}  // namespace
