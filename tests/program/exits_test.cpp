// The program's ends, end to end: every way out writes out what standard output holds, gives the
// terminal back and never hangs, and a failing channel never ends the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "tests/program/program_test.h"

namespace program_tests {
namespace {

using Clock = std::chrono::steady_clock;
using harness::Exited;
using harness::KilledBy;

// How soon a way out must end the program, however busy or stuck it was.
constexpr harness::Duration kPromptEnd = harness::Duration(1'000 * harness::kSlowdown);
constexpr char kThreeKeys[] = "xyz";
constexpr char kThreeEchoes[] = "x  <120>  y  <121>  z  <122>  ";

using ExitsTest = ProgramTest;

// Options that run the program through the shell, for what the harness does not set up itself:
// a limit, a closed handle. The shell execs the program, so its process is the one watched.
harness::Options ThroughShell(harness::Options options, const std::string& before) {
  options.arguments = {"-c", before + "; exec \"$0\"", options.program};
  options.program = "/bin/sh";
  return options;
}

void ExpectTerminalGivenBack(harness::Session& session) {
  EXPECT_EQ(session.TerminalModes(), session.InitialTerminalModes());
  EXPECT_TRUE(session.Screen().CursorVisible());
}

TEST_F(ExitsTest, EveryWayOutWritesOutTheRedirectedEchoesAndRestores) {
  struct Case {
    const char* name;
    int signal;  // 0: Ctrl-C typed
    harness::ExitStatus status;
  };
  const Case cases[] = {
      {"Ctrl-C", 0, Exited(255)},
      {"SIGTERM", SIGTERM, KilledBy(SIGTERM)},
      {"SIGHUP", SIGHUP, KilledBy(SIGHUP)},
      {"SIGQUIT", SIGQUIT, KilledBy(SIGQUIT)},
      {"SIGUSR1", SIGUSR1, KilledBy(SIGUSR1)},
      {"SIGALRM", SIGALRM, KilledBy(SIGALRM)},
      {"SIGRTMIN+1", SIGRTMIN + 1, KilledBy(SIGRTMIN + 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness::Options options = Options();
    options.stdoutFile = work / "out.txt";
    Start(options);
    WaitForMainMenu();
    for (const char key : std::string(kThreeKeys)) Press(std::string(1, key));
    EXPECT_NE(session->TerminalModes(), session->InitialTerminalModes());
    if (c.signal == 0) {
      session->Type("\x03");
    } else {
      session->Signal(c.signal);
    }
    EXPECT_EQ(session->WaitExit(), c.status);
    EXPECT_EQ(ReadFile(work / "out.txt"), kThreeEchoes);
    ExpectTerminalGivenBack(*session);
  }
}

// A terminal that goes away: the hang-up ends the program as SIGHUP does, echoes written out.
TEST_F(ExitsTest, AHangUpWritesOutTheRedirectedEchoesAndEndsByIt) {
  harness::Options options = Options();
  options.stdoutFile = work / "out.txt";
  Start(options);
  WaitForMainMenu();
  for (const char key : std::string(kThreeKeys)) Press(std::string(1, key));
  session->HangUp();
  EXPECT_EQ(session->WaitExitUnread(kPromptEnd), KilledBy(SIGHUP));
  EXPECT_EQ(ReadFile(work / "out.txt"), kThreeEchoes);
}

// Each pass through the DOS menu and back redraws the whole screen: many of them, unread, fill
// the terminal's queue until the program's writes wait. The end is timed from there.
TEST_F(ExitsTest, ATerminalThatStopsReadingDelaysTheEndBySignalLittle) {
  Start();
  WaitForMainMenu();
  ASSERT_FALSE(session->WaitsToWrite()) << "waiting for a key is no wait to write";
  std::string passes;
  for (int i = 0; i < 300; ++i) passes += "20";
  session->Type(passes);
  ASSERT_TRUE(session->WaitUntilItWaitsToWrite()) << "the program never came to wait to write";
  const auto start = Clock::now();
  session->Signal(SIGTERM);
  EXPECT_EQ(session->WaitExitUnread(kPromptEnd), KilledBy(SIGTERM));
  EXPECT_LT(Clock::now() - start, kPromptEnd);
  session->WaitExit();  // the terminal reads again
  EXPECT_EQ(session->TerminalModes(), session->InitialTerminalModes());
}

// Keys that each run the sound test, a quarter of a second, typed far ahead: the terminal's own
// queue would be full for minutes.
TEST_F(ExitsTest, CtrlCBehindAFullTerminalQueueEndsAtOnce) {
  Start();
  WaitForMainMenu();
  EnterMenu('1');
  const auto start = Clock::now();
  session->Type(std::string(8 * 1024, '9') + "\x03");
  EXPECT_EQ(session->WaitExit(kPromptEnd), Exited(255));
  EXPECT_LT(Clock::now() - start, kPromptEnd);
  ExpectTerminalGivenBack(*session);
}

// Keys typed ahead of a program that the execution test runs are that program's, although the
// console has taken them from the terminal already.
TEST_F(ExitsTest, KeysTypedAheadReachAProgramThatIsRun) {
  const std::filesystem::path program = work / "work" / "xcopy";
  WriteFile(program, "#!/bin/sh\nread line\necho \"got $line\"\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  Start(Options(80, 50));
  WaitForMainMenu();
  EnterMenu('2', 47);
  session->Type("5hello\r");
  ASSERT_TRUE(session->WaitForText("got hello")) << Dump();
  ASSERT_TRUE(session->WaitForTextOnRow(" select... ", 47)) << Dump();
}

// Asked to end while a program runs, the end comes at once: what the file was given is written
// out, and the program that was run gets its terminal's hang-up.
TEST_F(ExitsTest, SigtermWhileAProgramRunsEndsAtOnceAndWritesOut) {
  const std::filesystem::path program = work / "work" / "xcopy";
  WriteFile(program, "#!/bin/sh\nread line\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  harness::Options options = Options(80, 50);
  options.stdoutFile = work / "out.txt";
  Start(options);
  WaitForMainMenu();
  EnterMenu('2', 47);
  session->Type("5");
  // What the test wrote is written out before the program starts.
  const std::string started = "---> executing \"xcopy*.333\"";
  ASSERT_TRUE(session->WaitFor([&](const harness::Screen&) {
    return ReadFile(work / "out.txt").find(started) != std::string::npos;
  })) << ReadFile(work / "out.txt");
  const auto start = Clock::now();
  session->Signal(SIGTERM);
  EXPECT_EQ(session->WaitExit(kPromptEnd), KilledBy(SIGTERM));
  EXPECT_LT(Clock::now() - start, kPromptEnd);
  const std::string written = ReadFile(work / "out.txt");
  EXPECT_TRUE(written.starts_with("2  <50>  5  <53>  ")) << written;
  ExpectTerminalGivenBack(*session);
}

// Whether the process has ended: gone, or a zombie that its new parent has yet to reap.
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string fields;
  if (!std::getline(stat, fields)) return true;
  const std::size_t state = fields.rfind(')') + 2;
  return state < fields.size() && fields[state] == 'Z';
}

// Under nohup the program ignores SIGHUP, and the program that it runs would keep it waiting for
// ever: a terminal that goes away ends it all the same, and the one that it runs with it.
TEST_F(ExitsTest, IgnoringHangUpsATerminalThatGoesAwayEndsItAndTheProgramItRuns) {
  const std::filesystem::path program = work / "work" / "xcopy";
  WriteFile(program, "#!/bin/sh\necho $$ > ../child.pid\nexec sleep 600\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  Start(ThroughShell(Options(80, 50), "trap '' HUP"));
  WaitForMainMenu();
  EnterMenu('2', 47);
  session->Type("5");
  const auto started = [&] { return ReadFile(work / "child.pid").ends_with("\n"); };
  for (const auto until = Clock::now() + harness::kDefaultTimeout; !started() && Clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(started()) << Dump();
  const pid_t child = std::stoi(ReadFile(work / "child.pid"));
  session->HangUp();
  EXPECT_EQ(session->WaitExitUnread(kPromptEnd), KilledBy(SIGHUP));
  const auto deadline = Clock::now() + kPromptEnd;
  while (!Ended(child) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(Ended(child)) << "the program that it ran outlived it";
}

// A file past the size limit fails the write; the program goes on, raw, and ends normally.
TEST_F(ExitsTest, AFileSizeLimitFailsTheWriteAndTheProgramGoesOn) {
  harness::Options options = ThroughShell(Options(), "ulimit -f 1");
  options.stdoutFile = work / "out.txt";
  Start(options);
  WaitForMainMenu();
  EnterMenu('2');
  for (int i = 0; i < 3; ++i) Press("1");  // the information test, more than 512 bytes
  EXPECT_NE(session->TerminalModes(), session->InitialTerminalModes());
  EXPECT_EQ(session->WaitExitUnread(harness::Duration(0)), harness::StillRunning());
  EXPECT_LE(ReadFile(work / "out.txt").size(), 512u);
  Press("0");
  session->Type("0");
  EXPECT_EQ(session->WaitExit(), Exited(0));
  ExpectTerminalGivenBack(*session);
}

// `kalvinor | head -c 10`: the reader goes after the first echo; the later echoes fail, and the
// program runs on to its normal end.
TEST_F(ExitsTest, AReaderThatGoesAwayFailsTheWritesWithoutEndingTheProgram) {
  const std::filesystem::path pipe = work / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  harness::Options options = Options();
  options.stdoutFile = pipe;
  Start(options);
  WaitForMainMenu();
  Press("x");
  char taken[10];
  EXPECT_EQ(read(reader, taken, sizeof taken), 10);
  close(reader);
  session->Type("yz0");  // whose echoes fail, and from then on nothing is written

  EXPECT_EQ(session->WaitExit(), Exited(0));
  ExpectTerminalGivenBack(*session);
}

// Standard output closed: it discards, and nothing of the echoes reaches the terminal.
TEST_F(ExitsTest, AClosedStandardOutputDiscardsAndTheScreenStaysIntact) {
  Start(ThroughShell(Options(), "exec >&-"));
  WaitForMainMenu();
  EnterMenu('1');
  Press("x");
  EXPECT_EQ(Row(22), " select...") << Dump();
  EXPECT_EQ(session->Output().find("<120>"), std::string::npos) << Dump();
  Press("0");
  session->Type("0");
  EXPECT_EQ(session->WaitExit(), Exited(0));
}

// The normal end leaves the screen and the cursor as the main menu left them: behind the last
// echo, nothing scrolled.
TEST_F(ExitsTest, TheNormalEndLeavesTheCursorBehindTheLastEcho) {
  Start(Options(80, 10));
  WaitForMainMenu();
  const std::string banner = Row(1);
  session->Type("0");
  EXPECT_EQ(session->WaitExit(), Exited(0));
  EXPECT_EQ(Row(10), " select... 0  <48>") << Dump();
  EXPECT_EQ(Screen().Cursor(), (harness::Position{21, 10})) << Dump();
  EXPECT_EQ(Row(1), banner) << Dump();
  ExpectTerminalGivenBack(*session);
}

// The run-time stop's message starts where the cursor stood.
TEST_F(ExitsTest, TheRunTimeStopWritesAtTheCursor) {
  struct Case {
    const char* name;
    int rows;
    std::string keys;
    int selectRow;  // of the test menu, 0: none
    harness::Position message;
  };
  const Case cases[] = {
      {"a test menu on 80x9", 9, "1", 0, {1, 2}},
      {"the screen test on 80x14", 14, "11", 11, {21, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness::Options options = Options();
    options.environment["KALVINOR_SCREEN"] = "80x" + std::to_string(c.rows);
    Start(options);
    ASSERT_TRUE(session->WaitForText(" select... ")) << Dump();
    ASSERT_TRUE(session->WaitQuiet());
    session->Type(c.keys);
    EXPECT_EQ(session->WaitExit(), Exited(201));
    EXPECT_EQ(Text(c.message.column, c.message.row, 18), "Runtime error 201 ") << Dump();
    ExpectTerminalGivenBack(*session);
  }
}

// Redirected, the message follows standard output into the file, behind the echo.
TEST_F(ExitsTest, TheRunTimeStopFollowsRedirection) {
  harness::Options options = Options();
  options.environment["KALVINOR_SCREEN"] = "80x9";
  options.stdoutFile = work / "out.txt";
  Start(options);
  ASSERT_TRUE(session->WaitForText(" select... ")) << Dump();
  ASSERT_TRUE(session->WaitQuiet());
  session->Type("1");
  EXPECT_EQ(session->WaitExit(), Exited(201));
  const std::regex written("1  <49>  Runtime error 201 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
  EXPECT_TRUE(std::regex_match(ReadFile(work / "out.txt"), written)) << ReadFile(work / "out.txt");
  EXPECT_FALSE(Screen().Contains("Runtime error")) << Dump();
  ExpectTerminalGivenBack(*session);
}

}  // namespace
}  // namespace program_tests
