// The terminal's lifecycle, end to end: a driver program on the console alone runs in a
// pseudo-terminal, and what the terminal shows and its modes are read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "harness/harness.h"

namespace {

using harness::Exited;
using harness::KilledBy;
using harness::Session;

harness::Options DriverOptions() {
  harness::Options options;
  options.program = CONSOLE_DRIVER_PATH;
  return options;
}

// The terminal as the shell expects it again: its modes as before, colours reset after the last
// colour the program chose, the cursor shown where the screen's cursor is, or as near as the
// terminal allows (row 3, beyond the last column).
void ExpectRestored(Session& session, const std::string& what, harness::Position cursor = {80, 3}) {
  EXPECT_EQ(session.TerminalModes(), session.InitialTerminalModes()) << what;
  const std::string& output = session.Output();
  EXPECT_GT(output.rfind("\x1b[0m"), output.rfind("\x1b[38")) << what;
  EXPECT_TRUE(session.Screen().CursorVisible()) << what;
  EXPECT_EQ(session.Screen().Cursor(), cursor) << what;
}

TEST(ConsoleTerminal, EveryWayOutRestoresTheTerminal) {
  struct Case {
    const char* name;
    int signal;        // 0: typed
    const char* keys;  // typed when no signal is sent
    harness::ExitStatus status;
  };
  const Case cases[] = {
      {"q", 0, "q", Exited(0)},
      {"Ctrl-C", 0, "\x03", Exited(255)},
      {"SIGTERM", SIGTERM, "", KilledBy(SIGTERM)},
      {"SIGHUP", SIGHUP, "", KilledBy(SIGHUP)},
      {"SIGSEGV", SIGSEGV, "", KilledBy(SIGSEGV)},
  };
  for (const Case& c : cases) {
    // A screen wider than the terminal, with the cursor beyond its edge and so hidden.
    harness::Options options = DriverOptions();
    options.environment["KALVINOR_SCREEN"] = "100x30";
    Session session(options);
    ASSERT_TRUE(session.WaitForTextOnRow("ready", 1)) << c.name << "\n" << session.Dump();
    session.Type("h");
    ASSERT_TRUE(session.WaitFor([](const harness::Screen& screen) { return !screen.CursorVisible(); })) << c.name;
    EXPECT_NE(session.TerminalModes(), session.InitialTerminalModes()) << c.name;
    if (c.signal != 0) {
      session.Signal(c.signal);
    } else {
      session.Type(c.keys);
    }
    EXPECT_EQ(session.WaitExit(), c.status) << c.name;
    ExpectRestored(session, c.name);
  }
}

TEST(ConsoleTerminal, LentInterruptKeysArriveAsBytesUntilTakenBack) {
  Session session(DriverOptions());
  ASSERT_TRUE(session.WaitForTextOnRow("ready", 1));
  const auto signals = [&session] { return (session.TerminalModes().value.c_lflag & ISIG) != 0; };
  EXPECT_TRUE(signals());
  session.Type("l");
  ASSERT_TRUE(session.WaitForTextOnRow("lent", 2)) << session.Dump();
  EXPECT_FALSE(signals());
  session.Type("\x03");  // Ctrl-C: a key like any other now
  ASSERT_TRUE(session.WaitForTextOnRow("key \u2665", 2)) << session.Dump();
  session.Type("L");
  ASSERT_TRUE(session.WaitForTextOnRow("back", 2)) << session.Dump();
  EXPECT_TRUE(signals());
  session.Type("\x03");
  EXPECT_EQ(session.WaitExit(), Exited(255));
  ExpectRestored(session, "Ctrl-C after the keys came back", {1, 3});
}

TEST(ConsoleTerminal, DrawsOverTheVisibleScreenInRawMode) {
  Session session(DriverOptions());
  ASSERT_TRUE(session.WaitForTextOnRow("ready", 1)) << session.Dump();
  EXPECT_FALSE(session.Screen().AltScreen());
  EXPECT_EQ(session.Screen().AttrRuns(1), "1-5:1E 6-79:07 80:4F");
  EXPECT_EQ(session.Screen().Cursor(), (harness::Position{1, 3}));
  // One key, no Enter, no echo.
  session.Type("z");
  ASSERT_TRUE(session.WaitForTextOnRow("key z", 2)) << session.Dump();
  EXPECT_FALSE(session.Screen().Contains("zkey"));
}

TEST(ConsoleTerminal, BellGoesOutBetweenTheTextsAroundIt) {
  Session session(DriverOptions());
  ASSERT_TRUE(session.WaitForTextOnRow("ready", 1));
  session.Type("b");
  ASSERT_TRUE(session.WaitForTextOnRow("after", 2)) << session.Dump();
  EXPECT_EQ(session.BellCount(), 1);
  const std::string& output = session.Output();
  const std::size_t bell = output.find('\a');
  ASSERT_NE(bell, std::string::npos);
  EXPECT_LT(output.find("before"), bell);
  EXPECT_NE(output.find("aft", bell), std::string::npos);
}

TEST(ConsoleTerminal, SleepWaitsItsTimeAndLeavesTypedKeysPending) {
  Session session(DriverOptions());
  ASSERT_TRUE(session.WaitForTextOnRow("ready", 1));
  const auto start = std::chrono::steady_clock::now();
  session.Type("sx");
  ASSERT_TRUE(session.WaitForTextOnRow("key x", 2)) << session.Dump();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST(ConsoleTerminal, ResizeRepaintsWhatFitsWithoutWrapping) {
  Session session(DriverOptions());
  ASSERT_TRUE(session.WaitForTextOnRow("ready", 1));
  session.Resize(40, 10);
  ASSERT_TRUE(session.WaitFor([](const harness::Screen& screen) {
    return screen.Columns() == 40 && screen.AttrRuns(1) == "1-5:1E 6-40:07";
  })) << session.Dump();
  // The mark of the 80th column shows nowhere, and nothing scrolled.
  EXPECT_FALSE(session.Screen().Contains("#"));
  EXPECT_EQ(session.Screen().RowText(1), "ready");
  session.Resize(80, 25);
  ASSERT_TRUE(session.WaitFor([](const harness::Screen& screen) {
    return screen.AttrRuns(1) == "1-5:1E 6-79:07 80:4F";
  })) << session.Dump();
}

TEST(ConsoleTerminal, CtrlZRestoresAndResumeTakesRawModeAndRepaints) {
  Session session(DriverOptions());
  ASSERT_TRUE(session.WaitForTextOnRow("ready", 1));
  const std::size_t clears = session.Output().size();
  // The harness's program leads an orphaned process group, which the kernel does not stop: the
  // program restores the terminal and goes on at once, as after a continue.
  session.Type("\x1a");
  ASSERT_TRUE(session.WaitFor([&](const harness::Screen&) {
    return session.Output().find("\x1b[2J", clears) != std::string::npos;
  })) << session.Dump();
  EXPECT_NE(session.Output().find("\x1b[?25h\x1b[3;1H\r\n", clears), std::string::npos);
  session.Type("k");
  ASSERT_TRUE(session.WaitForTextOnRow("key k", 2)) << session.Dump();
  EXPECT_NE(session.TerminalModes(), session.InitialTerminalModes());

  // A stop from outside and a continue: a full repaint.
  const std::size_t before = session.Output().size();
  session.Signal(SIGSTOP);
  session.Signal(SIGCONT);
  ASSERT_TRUE(session.WaitFor([&](const harness::Screen&) {
    return session.Output().find("\x1b[2J", before) != std::string::npos;
  })) << session.Dump();
  ASSERT_TRUE(session.WaitForTextOnRow("key k", 2)) << session.Dump();
}

// kitty's keyboard flags are the program's own: popped while a child has the keyboard and while
// the program is suspended, pushed again when it comes back.
TEST(ConsoleTerminal, KeyboardProtocolGivenBackToAChildAndOnSuspend) {
  harness::Options options = DriverOptions();
  options.answer = [](std::string_view output) {
    return output.find("\x1b[c") != std::string_view::npos ? std::string("\x1b[?0u\x1b[?62c") : std::string();
  };
  Session session(options);
  ASSERT_TRUE(session.WaitForTextOnRow("ready", 1)) << session.Dump();
  const auto count = [&](std::string_view bytes) {
    std::size_t found = 0;
    for (std::size_t at = session.Output().find(bytes); at != std::string::npos;
         at = session.Output().find(bytes, at + 1)) {
      ++found;
    }
    return found;
  };
  EXPECT_EQ(count("\x1b[>1u"), 1u);
  EXPECT_EQ(count("\x1b[<u"), 0u);
  session.Type("l");
  ASSERT_TRUE(session.WaitForTextOnRow("lent", 2)) << session.Dump();
  EXPECT_EQ(count("\x1b[<u"), 1u);
  session.Type("L");
  ASSERT_TRUE(session.WaitForTextOnRow("back", 2)) << session.Dump();
  EXPECT_EQ(count("\x1b[>1u"), 2u);
  const std::size_t before = session.Output().size();
  session.Type("\x1a");  // restored, then at once continued: see the test of Ctrl-Z
  ASSERT_TRUE(session.WaitFor([&](const harness::Screen&) {
    return session.Output().find("\x1b[2J", before) != std::string::npos;
  })) << session.Dump();
  EXPECT_EQ(count("\x1b[<u"), 2u);
  EXPECT_EQ(count("\x1b[>1u"), 3u);
  session.Type("q");
  EXPECT_EQ(session.WaitExit(), Exited(0));
  EXPECT_EQ(count("\x1b[<u"), 3u);
}

TEST(ConsoleTerminal, AWrongSettingStopsBeforeTheTerminalIsTouched) {
  harness::Options options = DriverOptions();
  options.environment["KALVINOR_SCREEN"] = "80by25";
  Session session(options);
  EXPECT_EQ(session.WaitExit(), Exited(1));
  EXPECT_EQ(session.Output().find("\x1b"), std::string::npos) << session.Output();
  EXPECT_TRUE(session.Screen().Contains("kalvinor: KALVINOR_SCREEN=80by25")) << session.Dump();
  EXPECT_EQ(session.TerminalModes(), session.InitialTerminalModes());
}

// Without a controlling terminal: a new session, standard input and output on /dev/null and
// standard error on a pipe.
TEST(ConsoleTerminal, WithoutATerminalItSaysSoAndEndsWithOne) {
  int errorPipe[2];
  ASSERT_EQ(pipe2(errorPipe, O_CLOEXEC), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(errorPipe[1], STDERR_FILENO);
    execl(CONSOLE_DRIVER_PATH, CONSOLE_DRIVER_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(errorPipe[1]);
  std::string message;
  char buffer[256];
  pollfd readable{errorPipe[0], POLLIN, 0};
  while (poll(&readable, 1, 10'000) > 0) {
    const ssize_t got = read(errorPipe[0], buffer, sizeof buffer);
    if (got <= 0) break;
    message.append(buffer, static_cast<std::size_t>(got));
  }
  close(errorPipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(message.rfind("kalvinor: no terminal to run on: /dev/tty: ", 0), 0u) << message;
  EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
}

}  // namespace
