// The DOS test menu's tests on the real terminal and in a redirected file, each in a fixture
// working directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_setup.h"
#include "platform/host/host_environment.h"
#include "tests/program/program_test.h"
#include "tests/support/deep_directory.h"

namespace program_tests {
namespace {

using DosTestsTest = ProgramTest;

// The most memory that the process has held, from the kernel's record of it; 0 when unknown.
long PeakMemoryKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return 0;
}

// Starts the program, opens the DOS test menu and runs one of its tests to its end.
void RunDosTest(DosTestsTest& test, const harness::Options& options, char item) {
  test.Start(options);
  test.WaitForMainMenu();
  test.EnterMenu('2', options.rows - 3);
  test.Press(std::string(1, item));
}

std::string Hex2(unsigned value) {
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", value & 0xFF);
  return digits;
}

std::string VersionLine() {
  utsname host{};
  uname(&host);
  unsigned major = 0, minor = 0;
  std::sscanf(host.release, "%u.%u", &major, &minor);
  return "dos version: " + Hex2(major) + "." + Hex2(minor);
}

std::time_t LocalMoment(int year, int month, int day, int hour, int minute, int second) {
  std::tm moment{};
  moment.tm_year = year - 1900;
  moment.tm_mon = month - 1;
  moment.tm_mday = day;
  moment.tm_hour = hour;
  moment.tm_min = minute;
  moment.tm_sec = second;
  moment.tm_isdst = -1;
  return std::mktime(&moment);
}

// Seconds between a date line's moment and now.
double SecondsFromNow(const std::string& line) {
  int day, month, year, hour, minute, second, hundredths;
  if (std::sscanf(line.c_str(), "system date: %d.%d.%d %d:%d:%d,%d", &day, &month, &year, &hour, &minute, &second,
                  &hundredths) != 7) {
    return 1e9;
  }
  return std::difftime(std::time(nullptr), LocalMoment(year, month, day, hour, minute, second));
}

// The offset of the real-time clock from the monotonic clock: changes when the host clock is set.
double HostClockOffset() {
  timespec real{}, monotonic{};
  clock_gettime(CLOCK_REALTIME, &real);
  clock_gettime(CLOCK_MONOTONIC, &monotonic);
  return static_cast<double>(real.tv_sec - monotonic.tv_sec) + (real.tv_nsec - monotonic.tv_nsec) / 1e9;
}

TEST_F(DosTestsTest, InfoTestRowsAndFlags) {
  // Switch both flags on in this test's machine state, as another program might have.
  harness::Options options = Options();
  host::HostEnvironment environment;
  environment.stateSetting = options.environment["KALVINOR_STATE"];
  dos::InitDos(environment);
  dos::SetBreakChecking(true);
  dos::SetVerifyChecking(true);
  dos::InitDos({});

  const double clockBefore = HostClockOffset();
  RunDosTest(*this, options, '1');
  EXPECT_EQ(Row(3), "---globalInfo---");
  EXPECT_EQ(Row(4), VersionLine());
  EXPECT_EQ(Row(5), "");
  EXPECT_LT(std::abs(SecondsFromNow(Row(6))), 5) << Row(6);
  EXPECT_EQ(Row(7), "system date: 11.11.1999   1: 2: 3, 4");
  EXPECT_LT(std::abs(SecondsFromNow(Row(8))), 5) << Row(8);
  EXPECT_TRUE(std::regex_match(
      Row(6), std::regex("system date: [ 0-9]{2}\\.[ 0-9]{2}\\.[0-9]{4}  [ 0-9]{2}:[ 0-9]{2}:[ 0-9]{2},[ 0-9]{2}")))
      << Row(6);
  EXPECT_EQ(Row(9), "");
  EXPECT_EQ(Row(10), "Ctrl-Break Checking: yes");
  EXPECT_EQ(Row(11), "Verify Checking: yes");
  EXPECT_EQ(Row(12), "Ctrl-Break Checking: no");
  EXPECT_EQ(Row(13), "Verify Checking: no");
  EXPECT_LT(std::abs(HostClockOffset() - clockBefore), 1.0) << "the host's clock is untouched";

  // A second run finds both flags off.
  Press("1");
  EXPECT_EQ(Row(10), "Ctrl-Break Checking: no");
  EXPECT_EQ(Row(11), "Verify Checking: no");
  EXPECT_EQ(Row(12), "Ctrl-Break Checking: no");
  EXPECT_EQ(Row(13), "Verify Checking: no");
}

TEST_F(DosTestsTest, InfoTestInARedirectedFile) {
  harness::Options options = Options();
  options.stdoutFile = work / "out.txt";
  RunDosTest(*this, options, '1');
  EXPECT_EQ(Row(3), "") << "the test's lines went to the file";
  Press("0");
  session->Type("0");
  ASSERT_EQ(session->WaitExit(), harness::Exited(0));
  const std::string date = "system date: [ 0-9]{2}\\.[ 0-9]{2}\\.[0-9]{4}  [ 0-9]{2}:[ 0-9]{2}:[ 0-9]{2},[ 0-9]{2}\r\n";
  const std::string expected = "2  <50>  1  <49>  ---globalInfo---\r\n" + VersionLine() + "\r\n\r\n" + date +
                               "system date: 11\\.11\\.1999   1: 2: 3, 4\r\n" + date +
                               "\r\nCtrl-Break Checking: no\r\nVerify Checking: no\r\n"
                               "Ctrl-Break Checking: no\r\nVerify Checking: no\r\n0  <48>  0  <48>  ";
  EXPECT_TRUE(std::regex_match(ReadFile(work / "out.txt"), std::regex(expected))) << ReadFile(work / "out.txt");
}

// The information test's date lines of a fresh run: the moment found and the moment set back are
// the host's.
void ExpectAFreshRunShowsTheHostsDate(DosTestsTest& test) {
  RunDosTest(test, test.Options(), '1');
  EXPECT_LT(std::abs(SecondsFromNow(test.Row(6))), 5) << test.Row(6);
  EXPECT_LT(std::abs(SecondsFromNow(test.Row(8))), 5) << test.Row(8);
}

bool HoldsATemporarySettingOf(const std::string& stateText, pid_t program) {
  return stateText.find("\ntemporary-clock " + std::to_string(program) + " ") != std::string::npos;
}

// Programs killed at random moments while they run the information test again and again: the
// kills that come while a program has the clock at 1999 leave its setting in the state file, and
// yet a fresh run shows the host's date.
TEST_F(DosTestsTest, InfoTestsKilledAtRandomMomentsLeaveTheHostsDate) {
  constexpr int kTries = 50;
  constexpr int kTestsEach = 40;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::minstd_rand random(seed);
  std::uniform_int_distribution<int> milliseconds(0, 30);
  const std::filesystem::path state = *Options().environment["KALVINOR_STATE"];
  int killedWhileSet = 0;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    Start(Options());
    ASSERT_TRUE(session->WaitForTextOnRow(" select... ", 10)) << Dump();
    session->Type("2" + std::string(kTestsEach, '1'));
    // From the end of the first test, reading on, so that the program never waits for the terminal.
    ASSERT_TRUE(session->WaitForTextOnRow("---globalInfo---", 3)) << Dump();
    const harness::Duration lasting(milliseconds(random));
    session->WaitFor([](const harness::Screen&) { return false; }, lasting);
    session->Signal(SIGKILL);
    ASSERT_EQ(session->WaitExit(), harness::KilledBy(SIGKILL));
    if (HoldsATemporarySettingOf(ReadFile(state), session->Pid())) ++killedWhileSet;
  }
  std::cout << killedWhileSet << " of " << kTries << " programs killed while the clock was set\n";
  EXPECT_GE(killedWhileSet, kTries / 10) << "too few kills came while the clock was set";
  ExpectAFreshRunShowsTheHostsDate(*this);
}

// Twenty programs run the information test at the same time: each reads back its own 1999, and
// a fresh run afterwards shows the host's date.
TEST_F(DosTestsTest, InfoTestsAtTheSameTimeLeaveTheHostsDate) {
  constexpr int kPrograms = 20;
  std::vector<std::unique_ptr<harness::Session>> programs;
  for (int p = 0; p < kPrograms; ++p) programs.push_back(std::make_unique<harness::Session>(Options()));
  for (const auto& program : programs) {
    ASSERT_TRUE(program->WaitForTextOnRow(" select... ", 10)) << program->Dump();
    program->Type("2");
  }
  for (const auto& program : programs) {
    ASSERT_TRUE(program->WaitForTextOnRow(" select... ", 22)) << program->Dump();
  }
  for (const auto& program : programs) program->Type("1");
  for (const auto& program : programs) {
    ASSERT_TRUE(program->WaitForTextOnRow("Verify Checking: no", 13)) << program->Dump();
    EXPECT_TRUE(program->Screen().RowText(7).starts_with("system date: 11.11.1999   1: 2:")) << program->Dump();
  }
  programs.clear();
  ExpectAFreshRunShowsTheHostsDate(*this);
}

TEST_F(DosTestsTest, EnvironmentTestWithTestSetAndUnset) {
  // Host text in UTF-8 shows as those characters, each one of the PC's.
  for (const char* value : {"a value=with an equals sign", "caf\xc3\xa9 \xc3\x84\xc3\x96\xc3\x9c \xc2\xbd",
                            static_cast<const char*>(nullptr)}) {
    harness::Options options = Options();
    options.environment["COMSPEC"] = "C:\\COMMAND.COM";
    if (value != nullptr) {
      options.environment["TEST"] = value;
    } else {
      options.environment["TEST"] = std::nullopt;
    }
    RunDosTest(*this, options, '2');
    EXPECT_EQ(Row(3), "---testenv---");
    EXPECT_EQ(Row(4), "COMSPEC=C:\\COMMAND.COM");
    EXPECT_EQ(Row(5), value != nullptr ? std::string("TEST=") + value : "TEST=");
  }
}

// A file of the given bytes, made executable when asked.
void MakeFile(const std::filesystem::path& path, std::string_view bytes, bool executable = false) {
  ProgramTest::WriteFile(path, bytes);
  if (executable) chmod(path.c_str(), 0755);
}

// `text` with `cover` written over its first characters, as the menu's redraw leaves a row.
std::string Covered(std::string text, const std::string& cover) {
  if (text.size() < cover.size()) text.resize(cover.size(), ' ');
  return cover + text.substr(cover.size());
}

TEST_F(DosTestsTest, FileNameTestRows) {
  std::filesystem::create_directories(work / "tools");
  MakeFile(work / "tools" / "XCOPY.EXE", "");
  MakeFile(work / "tools" / "sort.exe", "");
  MakeFile(work / "work" / "XCOPY.EXE", "");
  harness::Options options = Options();
  options.environment["PATH"] = (work / "tools").string();
  RunDosTest(*this, options, '3');
  EXPECT_EQ(Row(3), "--- FSplit test---");
  EXPECT_EQ(Text(1, 4, 9), "D:       ");
  EXPECT_EQ(Text(1, 5, 18), "D:\\   filename    ");
  EXPECT_EQ(Row(6), "D:\\path\\path\\   filename   .ext");
  EXPECT_EQ(Row(7), "");
  EXPECT_EQ(Row(8), "--- FSearch test---");
  EXPECT_EQ(Row(9), "   XCOPY.EXE found as " + dosWork + "\\WORK\\XCOPY.EXE") << "the working directory comes first";
  EXPECT_EQ(Row(10), "    SORT.EXE found as " + dosWork + "\\TOOLS\\SORT.EXE");
  EXPECT_EQ(Row(11), " COMMAND.COM not found");
  EXPECT_EQ(Row(12), "");
  EXPECT_EQ(Row(13), "--- FExpand test---");
  EXPECT_EQ(Row(14), ".    -->  " + dosWork + "\\WORK");
  EXPECT_EQ(Row(15), Covered("\\    -->  C:\\", " 0: return"));
  EXPECT_EQ(Row(16), Covered("..\\  -->  " + dosWork, " 1: info test"));
}

TEST_F(DosTestsTest, FileNameTestExpansionsAtTheRootAndOneBelow) {
  const struct {
    const char* directory;
    const char* dot;
    const char* up;
  } kCases[] = {{"/", "C:\\", "C:\\"}, {"/tmp", "C:\\TMP", "C:\\"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.directory);
    harness::Options options = Options(80, 50);
    options.workingDirectory = c.directory;
    RunDosTest(*this, options, '3');
    EXPECT_EQ(Row(14), std::string(".    -->  ") + c.dot);
    EXPECT_EQ(Row(15), "\\    -->  C:\\");
    EXPECT_EQ(Row(16), std::string("..\\  -->  ") + c.up);
  }
}

TEST_F(DosTestsTest, FileNameTestInARedirectedFileHasLoneLineFeeds) {
  harness::Options options = Options();
  options.environment["PATH"] = std::nullopt;
  options.stdoutFile = work / "out.txt";
  RunDosTest(*this, options, '3');
  Press("0");
  session->Type("0");
  ASSERT_EQ(session->WaitExit(), harness::Exited(0));
  const std::string expected =
      "2  <50>  3  <51>  --- FSplit test---\r\nD:      \r\nD:\\   filename   \r\n"
      "D:\\path\\path\\   filename   .ext\r\n\n--- FSearch test---\r\n"
      "   XCOPY.EXE not found\r\n    SORT.EXE not found\r\n COMMAND.COM not found\r\n"
      "\n--- FExpand test---\r\n.    -->  " +
      dosWork +
      "\\WORK\r\n\\    -->  C:\\\r\n"
      "..\\  -->  " +
      dosWork + "\r\n0  <48>  0  <48>  ";
  EXPECT_EQ(ReadFile(work / "out.txt"), expected);
}

// Sets a file's modification time to a local moment.
void Stamp(const std::filesystem::path& path, int year, int month, int day, int hour, int minute, int second) {
  const std::time_t moment = LocalMoment(year, month, day, hour, minute, second);
  const timespec times[2] = {{moment, 0}, {moment, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

TEST_F(DosTestsTest, FileFindTestColumns) {
  const std::filesystem::path dir = work / "work";
  MakeFile(dir / "A.EXE", "x");
  Stamp(dir / "A.EXE", 2001, 2, 3, 4, 5, 7);
  MakeFile(dir / "LONGNAME.EXE", "x");
  Stamp(dir / "LONGNAME.EXE", 1999, 12, 31, 23, 59, 58);
  MakeFile(dir / "ro.exe", "x");
  Stamp(dir / "ro.exe", 2020, 10, 11, 12, 13, 14);
  chmod((dir / "ro.exe").c_str(), 0444);
  MakeFile(dir / ".h.exe", "x");
  MakeFile(dir / "notes.txt", "x");
  harness::Options options = Options(80, 50);
  RunDosTest(*this, options, '4');

  EXPECT_EQ(Row(3), "---FindFile test---");
  EXPECT_EQ(Row(4), "");
  EXPECT_EQ(Row(5), "FindFirst/FindNext: \\*.*");
  const std::regex entry(
      "[ A-Z0-9._~!#$%&'()@^{}`-]{0,11}[^ ]   [0-9]{4}-[ 1][0-9]-[ 1-3][0-9]  [ 12][0-9]:[ 0-5][0-9]:[ 0-5][02468]    "
      "[R.][H.][S.][V.][D.][A.]   err=[0-9]+");
  int row = 6;
  while (Row(row) != "" && row < 40) {
    EXPECT_TRUE(std::regex_match(Row(row), entry)) << Row(row);
    EXPECT_EQ(Row(row).substr(39, 6).find('D'), std::string::npos) << "attribute 0 lists no directories";
    ++row;
  }
  EXPECT_EQ(Row(++row), "FindFirst/FindNext: *.exe");
  std::map<std::string, std::string> listed;
  for (++row; Row(row) != "" && row < 40; ++row) {
    EXPECT_TRUE(std::regex_match(Row(row), entry)) << Row(row);
    const std::string name = Row(row).substr(0, 12);
    listed[name.substr(name.find_first_not_of(' '))] = Row(row);
  }
  ASSERT_EQ(listed.count("A.EXE"), 1u) << Dump();
  EXPECT_EQ(listed["A.EXE"], "       A.EXE   2001- 2- 3   4: 5: 6    .....A   err=0");
  EXPECT_EQ(listed["LONGNAME.EXE"], "LONGNAME.EXE   1999-12-31  23:59:58    .....A   err=0");
  EXPECT_EQ(listed["RO.EXE"], "      RO.EXE   2020-10-11  12:13:14    R....A   err=0");
  EXPECT_EQ(listed.size(), 4u) << "the hidden file is asked for, notes.txt does not match\n" << Dump();
  bool hidden = false;
  for (const auto& [name, line] : listed) hidden = hidden || line.substr(39, 6) == ".H...A";
  EXPECT_TRUE(hidden) << Dump();
}

TEST_F(DosTestsTest, FileFindTestFileThatCannotBeOpened) {
  MakeFile(work / "work" / "LOCKED.EXE", "x");
  chmod((work / "work" / "LOCKED.EXE").c_str(), 0);
  MakeFile(work / "work" / "OPEN.EXE", "x");
  RunDosTest(*this, AsUnprivilegedUser(Options(80, 50)), '4');
  const auto locked = Screen().Find("  LOCKED.EXE");
  ASSERT_TRUE(locked) << Dump();
  EXPECT_TRUE(std::regex_search(Row(locked->row), std::regex("R?[.R]\\.\\.\\.\\.A   err=5$"))) << Row(locked->row);
  const auto open = Screen().Find("    OPEN.EXE");
  ASSERT_TRUE(open) << Dump();
  EXPECT_TRUE(Row(open->row).ends_with(".....A   err=0")) << Row(open->row);
}

TEST_F(DosTestsTest, FileFindTestWithoutMatchesWritesOnlyTheHeaders) {
  RunDosTest(*this, Options(80, 50), '4');
  const auto header = Screen().Find("FindFirst/FindNext: *.exe");
  ASSERT_TRUE(header) << Dump();
  EXPECT_EQ(Row(header->row + 1), "");
  EXPECT_EQ(Row(header->row + 2), "");
}

// A working directory deeper than a host path may name: a shell that enters it one level at a
// time starts the program there, and the file find test lists and opens the file in it.
TEST_F(DosTestsTest, FileFindTestInAWorkingDirectoryPastTheHostsLimit) {
  const test_support::DeepDirectory deep(work / "work", 40, 120);
  deep.File("deep.exe", "x");
  harness::Options options = Options(80, 50);
  std::string enter;
  for (int level = 0; level < deep.depth(); ++level) enter += "cd -P " + deep.levelName() + " && ";
  options.arguments = {"-c", enter + "exec \"$0\"", options.program};
  options.program = "/bin/sh";
  RunDosTest(*this, options, '4');
  const auto header = Screen().Find("FindFirst/FindNext: *.exe");
  ASSERT_TRUE(header) << Dump();
  EXPECT_TRUE(
      std::regex_match(Row(header->row + 1), std::regex("    DEEP.EXE   [-0-9 :]{20}    \\.\\.\\.\\.\\.A   err=0")))
      << Dump();
  EXPECT_EQ(Row(header->row + 2), "");
}

TEST_F(DosTestsTest, ExecutionTestRunsAndResults) {
  MakeFile(work / "work" / "xcopy", "#!/bin/sh\necho \"xcopy was given $# argument: $1\"\n", true);
  RunDosTest(*this, Options(80, 50), '5');
  const std::string kExpected[] = {
      "---testexec---",
      "---> executing \"c:\\xxx\\xxx\"",
      "  DosError=$0003",
      "",
      "---> executing \"CMD.EXE /CDIR *.exe\"",
      "  DosError=$0003",
      "",
      "---> executing \"CMD.EXE /CCOPY \\*.333\"",
      "  DosError=$0003",
      "",
      "---> executing \"UNKNOWN aaaa\"",
      "  DosError=$0002",
      "",
      "---> executing \"xcopy*.333\"",
      "xcopy was given 1 argument: *.333",
      "  DosError=$0000",
      "",
  };
  int row = 3;
  for (const std::string& line : kExpected) {
    EXPECT_EQ(Row(row), line) << "row " << row << "\n" << Dump();
    ++row;
  }
}

// Starts the execution test with `xcopy` in the working directory as the script, on an 80x25
// terminal, and returns without waiting: the script's program then has the screen.
void StartExecutionTestWith(DosTestsTest& test, std::string_view script) {
  MakeFile(test.work / "work" / "xcopy", script, true);
  test.Start(test.Options(80, 25));
  test.WaitForMainMenu();
  test.EnterMenu('2', 22);
  test.session->Type("5");
}

// A child's output as the old console showed it: tabs to multiples of 8, and the sequences of its
// terminal type acted on (position, save and restore, erase, colours; 256 and 24-bit colours as
// the nearest PC colours), never shown as glyphs.
TEST_F(DosTestsTest, AChildsTabsAndControlSequencesDrawOnTheScreen) {
  MakeFile(work / "work" / "xcopy",
           "#!/bin/sh\n"
           "printf 'a\\tbc\\tdefghijkl\\tx\\n'\n"
           "printf '\\033[1;31mred\\033[0m \\033[5;44mblue\\033[0m \\033[7m\\033[>4;2mrev\\033[m\\n'\n"
           "printf '\\033[s\\033[30;20Hat 20,30\\033[u\\033[Cmoved\\n'\n"
           "printf 'erased\\033[3D\\033[K\\n'\n"
           "printf 'caf\\303\\251 \\342\\224\\200\\n'\n"
           "printf '\\033[38;5;196mA\\033[38;2;255;128;0mB\\033[38:2::85:85:255mC\\033[97;48:5:21mD\\033[0mE\\n'\n",
           true);
  RunDosTest(*this, Options(80, 50), '5');
  const auto header = Screen().Find("---> executing \"xcopy*.333\"");
  ASSERT_TRUE(header) << Dump();
  const int row = header->row + 1;
  EXPECT_EQ(Row(row), "a       bc      defghijkl       x") << Dump();
  EXPECT_EQ(Row(row + 1), "red blue rev");
  EXPECT_EQ(Screen().Cell(1, row + 1).Attr(), 0x0C) << "bold red: light red on black";
  EXPECT_EQ(Screen().Cell(4, row + 1).Attr(), 0x07) << "reset: the normal attribute";
  EXPECT_EQ(Screen().Cell(5, row + 1).Attr(), 0x80 | 0x17) << "blinking light grey on blue";
  EXPECT_EQ(Screen().Cell(10, row + 1).Attr(), 0x70) << "reverse, kept through a private sequence";
  EXPECT_EQ(Text(20, 30, 8), "at 20,30");
  EXPECT_EQ(Row(row + 2), " moved");
  EXPECT_EQ(Row(row + 3), "era");
  EXPECT_EQ(Screen().RowCp437(row + 4), "caf\x82 \xc4");
  // 256 colours and 24-bit colours as the nearest PC colours.
  EXPECT_EQ(Row(row + 5), "ABCDE");
  EXPECT_EQ(Screen().Cell(1, row + 5).Attr(), 0x04) << "38;5;196: red";
  EXPECT_EQ(Screen().Cell(2, row + 5).Attr(), 0x06) << "38;2;255;128;0: brown";
  EXPECT_EQ(Screen().Cell(3, row + 5).Attr(), 0x09) << "38:2::85:85:255: light blue";
  EXPECT_EQ(Screen().Cell(4, row + 5).Attr(), 0x1F) << "97 on 48:5:21: white on blue";
  EXPECT_EQ(Screen().Cell(5, row + 5).Attr(), 0x07) << "reset: the normal attribute";
  EXPECT_EQ(Row(row + 6), "  DosError=$0000");
  EXPECT_EQ(Screen().Cell(3, row + 6).Attr(), 0x07) << "the program's own colours after the child";
}

// What a child prints that is no text shows nothing and costs no memory: control strings of every
// kind, save and restore of the cursor after a private sequence, a parameter list of 40 MB.
TEST_F(DosTestsTest, AChildsStringsAndLongSequencesShowNothingAndStaySmall) {
  MakeFile(work / "work" / "xcopy",
           "#!/bin/sh\n"
           "printf 'a\\033P1$qm\\033\\\\b\\033_apc\\033\\\\c\\033^pm\\033\\\\d\\033Xsos\\033\\\\e\\033]0;t\\007f\\n'\n"
           "printf 'g\\0337\\033[?25l\\033[30;20Hsaved\\0338h\\n'\n"
           "printf '\\033['; head -c 40000000 /dev/zero | tr '\\0' ';'; printf 'mi\\n'\n",
           true);
  harness::Options options = Options(80, 50);
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer keeps what is freed in a quarantine of up to 256 MB, which the peak would
  // count; without it, the peak is what the program itself keeps.
  const char* inherited = std::getenv("ASAN_OPTIONS");
  options.environment["ASAN_OPTIONS"] =
      (inherited != nullptr && *inherited != '\0' ? std::string(inherited) + ":" : std::string()) +
      "quarantine_size_mb=0";
#endif
  RunDosTest(*this, options, '5');
  const auto header = Screen().Find("---> executing \"xcopy*.333\"");
  ASSERT_TRUE(header) << Dump();
  const int row = header->row + 1;
  ASSERT_TRUE(session->WaitForTextOnRow("  DosError=$0000", row + 3)) << Dump();
  EXPECT_EQ(Row(row), "abcdef") << Dump();
  EXPECT_EQ(Row(row + 1), "gh") << "restored where Esc 7 saved it, after a private sequence";
  EXPECT_EQ(Text(20, 30, 5), "saved");
  EXPECT_EQ(Row(row + 2), "i");
  EXPECT_EQ(Row(row + 3), "  DosError=$0000");
  EXPECT_LT(PeakMemoryKiB(session->Pid()), 64 * 1024) << "a long sequence is not kept";
}

// A full-screen program draws inside the PC screen and leaves it to the program again.
TEST_F(DosTestsTest, APagerDrawsOnTheScreenAndGivesItBack) {
  std::string text;
  for (int line = 1; line <= 100; ++line) text += "line " + std::to_string(line) + "\tof the file\n";
  WriteFile(work / "work" / "notes.txt", text);
  StartExecutionTestWith(*this, "#!/bin/sh\nexec less notes.txt\n");
  ASSERT_TRUE(session->WaitForTextOnRow("line 24 of the file", 24)) << Dump();
  EXPECT_EQ(Row(1), "line 1  of the file") << Dump();
  EXPECT_FALSE(Screen().Contains("\x1b")) << Dump();
  session->Type(" ");  // the next page
  ASSERT_TRUE(session->WaitForTextOnRow("line 48 of the file", 24)) << Dump();
  EXPECT_EQ(Row(1), "line 25 of the file") << Dump();
  session->Type("q");
  ASSERT_TRUE(session->WaitForText("  DosError=$0000")) << Dump();
  ASSERT_TRUE(session->WaitForTextOnRow(" select... ", 22)) << Dump();
}

// An editor draws its screen, takes keys and leaves: its file's lines, the empty lines' marks and
// its status line where it put them.
TEST_F(DosTestsTest, AnEditorDrawsOnTheScreenAndGivesItBack) {
  WriteFile(work / "work" / "notes.txt", "first line\n\tindented\nlast line\n");
  StartExecutionTestWith(*this, "#!/bin/sh\nexec vim.tiny -u NONE -i NONE -N -n notes.txt\n");
  // The editor may write its status line before the text or after it.
  ASSERT_TRUE(session->WaitFor([](const harness::Screen& screen) {
    return screen.RowText(1) == "first line" && screen.RowText(25).starts_with("\"notes.txt\"") &&
           screen.RowText(24) == "~";
  })) << Dump();
  EXPECT_EQ(Row(2), "        indented");
  EXPECT_EQ(Row(3), "last line");
  EXPECT_EQ(Row(4), "~");
  EXPECT_EQ(Row(24), "~");
  EXPECT_FALSE(Screen().Contains("\x1b")) << Dump();
  session->Type("jA!\x1b");
  ASSERT_TRUE(session->WaitForTextOnRow("        indented!", 2)) << Dump();
  session->Type(":q!\r");
  ASSERT_TRUE(session->WaitForText("  DosError=$0000")) << Dump();
  ASSERT_TRUE(session->WaitForTextOnRow(" select... ", 22)) << Dump();
}

TEST_F(DosTestsTest, CtrlCWhileAProgramRunsEndsTheProgramNotThisOne) {
  MakeFile(work / "work" / "xcopy", "#!/bin/sh\necho waiting for a line\nread line\necho never\n", true);
  Start(Options(80, 50));
  WaitForMainMenu();
  EnterMenu('2', 47);
  session->Type("5");
  ASSERT_TRUE(session->WaitForTextOnRow("waiting for a line", 17)) << Dump();
  session->Type("\x03");
  ASSERT_TRUE(session->WaitForTextOnRow("  DosError=$0000", 18)) << Dump();
  ASSERT_TRUE(session->WaitForTextOnRow(" select... ", 47)) << Dump();
  EXPECT_EQ(Screen().Find("never"), std::nullopt);
  EXPECT_EQ(session->TerminalModes().value.c_lflag & ISIG, static_cast<tcflag_t>(ISIG))
      << "Ctrl-C is this program's again";
  Press("0");
  session->Type("0");
  EXPECT_EQ(session->WaitExit(), harness::Exited(0));
}

TEST_F(DosTestsTest, InterruptTestThirteenLines) {
  RunDosTest(*this, Options(80, 50), '6');
  EXPECT_EQ(Row(3), "---test interrupt---");
  for (int number = 8; number <= 20; ++number) {
    const std::string line = Row(4 + number - 8);
    ASSERT_EQ(line.size(), 13u) << line;
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%3d: ", number);
    EXPECT_EQ(line.substr(0, 5), prefix);
    EXPECT_TRUE(std::regex_match(line.substr(5), std::regex("[0-9A-F]{8}"))) << line;
    const bool provided = number == 8 || number == 9 || (number >= 16 && number <= 19);
    EXPECT_EQ(line.substr(5) != "00000000", provided) << line;
  }
}

}  // namespace
}  // namespace program_tests
