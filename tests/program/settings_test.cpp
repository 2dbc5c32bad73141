// The program's settings, end to end: an empty one counts as unset, one that cannot be read stops
// the program before the terminal is touched with one line that shows what was typed, and a state
// file that is not one is left as it is, said once at the end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/program/program_test.h"

namespace program_tests {
namespace {

using SettingsTest = ProgramTest;

TEST_F(SettingsTest, ASettingThatCannotBeReadStopsWithOneLineThatShowsIt) {
  struct Case {
    const char* name;
    std::string value;
    const char* line;  // the message, as the screen shows it
  };
  const Case cases[] = {
      {"KALVINOR_SCREEN", "80by25",
       "kalvinor: KALVINOR_SCREEN=80by25: expected COLSxROWS, for example 80x25, each from 1 to 256"},
      // A title that the terminal would set, and its bell.
      {"KALVINOR_COLOR", "\x1b]0;owned\x07",
       "kalvinor: KALVINOR_COLOR=\\e]0;owned\\x07: expected truecolor, 256, 16 or none"},
      {"KALVINOR_SPEAKER", "loud", "kalvinor: KALVINOR_SPEAKER=loud: expected on, auto, console, off or wav:FILE"},
      {"KALVINOR_DRIVES", "D=/srv;e=data",
       "kalvinor: KALVINOR_DRIVES=D=/srv;e=data: expected LETTER=/host/dir entries joined by \";\", the letter "
       "other than C, not \"e=data\""},
      {"KALVINOR_DRIVES", "C=/elsewhere",
       "kalvinor: KALVINOR_DRIVES=C=/elsewhere: expected LETTER=/host/dir entries joined by \";\", the letter "
       "other than C, not \"C=/elsewhere\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness::Options options = Options(120, 25);
    options.environment[c.name] = c.value;
    Start(options);
    EXPECT_EQ(session->WaitExit(), harness::Exited(1));
    EXPECT_EQ(session->Output(), std::string(c.line) + "\r\n");
    EXPECT_EQ(session->TerminalModes(), session->InitialTerminalModes());
  }
}

TEST_F(SettingsTest, EmptySettingsCountAsUnset) {
  harness::Options options = Options();
  for (const char* name :
       {"KALVINOR_SCREEN", "KALVINOR_COLOR", "KALVINOR_SPEAKER", "KALVINOR_DRIVES", "KALVINOR_STATE"}) {
    options.environment[name] = "";
  }
  Start(options);
  WaitForMainMenu();
  session->Type("0");
  EXPECT_EQ(session->WaitExit(), harness::Exited(0));
}

// The information test sets the clock and the flags, which the state file keeps: a file of the
// user's own in its place keeps its bytes and its mode, and the end says why once.
TEST_F(SettingsTest, AFileThatIsNoStateFileIsLeftAsItIs) {
  const std::filesystem::path notes = work / "notes.txt";
  const std::string text = "my notes\n";
  WriteFile(notes, text);
  chmod(notes.c_str(), 0644);
  harness::Options options = Options();
  options.environment["KALVINOR_STATE"] = notes.string();
  Start(options);
  WaitForMainMenu();
  EnterMenu('2', options.rows - 3);
  Press("1");
  ASSERT_EQ(Row(7), "system date: 11.11.1999   1: 2: 3, 4") << Dump();
  Press("1");
  session->Type("00");
  EXPECT_EQ(session->WaitExit(), harness::Exited(0));
  EXPECT_EQ(ReadFile(notes), text);
  struct stat info {};
  ASSERT_EQ(stat(notes.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  const std::string notice = "kalvinor: KALVINOR_STATE=" + notes.string() +
                             ": not a state file, so left as it is; the machine's state "
                             "lived in the program";
  const std::string& output = session->Output();
  const std::size_t at = output.find(notice);
  ASSERT_NE(at, std::string::npos) << Dump();
  EXPECT_EQ(output.find(notice, at + 1), std::string::npos) << "said more than once";
  EXPECT_EQ(output.substr(at + notice.size()), "\r\n") << "said last, after the terminal was restored";
}

}  // namespace
}  // namespace program_tests
