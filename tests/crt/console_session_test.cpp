// The console's lifecycle in this process: a console opened on a pseudo-terminal of the test's
// own, whose other side is the byte source (keys typed) and sink (what the terminal shows, read
// back through a terminal emulator), with callbacks that record what the console asks of the
// program. Nothing here ends the process, so each way a wait ends can be seen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "harness/screen.h"
#include "platform/crt/console/console.h"
#include "platform/host/host_environment.h"
#include "platform/host/unique_fd.h"

namespace crt::console {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Opens a Console on a pseudo-terminal and checks how it leaves the terminal, how its waits end
// and what it draws. The fixture makes the terminal and a pipe whose read end is the console's
// end-request descriptor, and each test then calls Open before it drives the console. Keys go in
// through the master side and the drawing comes back from it, while the slave side stays open to
// read the modes. Callbacks count into one shared Asked, so a test sees what was asked without the
// process ending.
constexpr int kColumns = 80;
constexpr int kRows = 25;

// An environment variable set for one test and given back as it was.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // Copied before the change, since setenv and unsetenv may invalidate the pointer that getenv
    // gave.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // A variable that was unset is unset again, not left empty; one that was set to an empty string
  // comes back empty.
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Compares the flag words and control characters one by one; the line speeds are not part of the
// comparison.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// What the console asks of the program, counted.
struct Asked {
  int hangUps = 0;
  int endChecks = 0;
};

class ConsoleSession : public testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_col = kColumns;
    size.ws_row = kRows;
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0) << std::strerror(errno);
    // Both descriptors have an owner before the next ASSERT, which returns from SetUp when it
    // fails.
    master_.Reset(master);
    slave_.Reset(slave);
    // Taken before a console is opened: these are the modes that the tests expect back.
    ASSERT_EQ(tcgetattr(slave_.get(), &found_), 0);
    std::array<int, 2> end{};
    ASSERT_EQ(pipe2(end.data(), O_CLOEXEC | O_NONBLOCK), 0);
    endRead_.Reset(end[0]);
    endWrite_.Reset(end[1]);
  }

  // The console on the terminal, in an open file description of its own as the program opens
  // /dev/tty.
  std::optional<std::string> Open() {
    // Opened by name rather than duplicated, because O_NONBLOCK belongs to the open file
    // description and would otherwise change slave_ too. O_NOCTTY keeps the pseudo-terminal from
    // becoming the test process's controlling terminal.
    host::UniqueFd terminal(open(ttyname(slave_.get()), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    ConsoleCallbacks callbacks;
    callbacks.endRequestFd = endRead_.get();
    // The callbacks only count and return, which plays a program that chooses to go on after it
    // was asked to end.
    callbacks.endIfRequested = [](void* user) { ++static_cast<Asked*>(user)->endChecks; };
    callbacks.hungUp = [](void* user) { ++static_cast<Asked*>(user)->hangUps; };
    callbacks.user = &asked_;
    return console_->Open(std::move(terminal), "the test's terminal", host::ReadHostEnvironment(), callbacks);
  }

  // Modes belong to the terminal and not to a descriptor, so slave_ shows what the console set
  // through its own.
  termios Modes() const {
    termios modes{};
    tcgetattr(slave_.get(), &modes);
    return modes;
  }

  // Feeds the emulator everything that the console has written, once it has been quiet a while.
  void ReadTerminal() {
    std::array<char, 4096> bytes{};
    pollfd readable{master_.get(), POLLIN, 0};
    // Ends after 50 ms without a byte. Bytes gather in output_ for searches of the raw sequences,
    // while screen_ keeps the picture that they make.
    while (poll(&readable, 1, 50) > 0) {
      const ssize_t got = read(master_.get(), bytes.data(), bytes.size());
      if (got <= 0) return;
      const std::string_view piece(bytes.data(), static_cast<std::size_t>(got));
      output_ += piece;
      screen_.Feed(piece);
    }
  }

  // The bytes pass through the terminal's line discipline, so the modes of the moment decide
  // whether a control key arrives as a byte.
  void Type(std::string_view keys) { ASSERT_EQ(write(master_.get(), keys.data(), keys.size()), ssize_t(keys.size())); }

  ScopedVariable term_{"TERM", "dumb"};  // no start-up queries
  // Cleared because a screen setting in the tester's environment would win over the size of the
  // pseudo-terminal.
  ScopedVariable screenSetting_{"KALVINOR_SCREEN", nullptr};
  ScopedVariable colorSetting_{"KALVINOR_COLOR", nullptr};
  host::UniqueFd master_;
  host::UniqueFd slave_;
  host::UniqueFd endRead_;
  host::UniqueFd endWrite_;
  termios found_{};
  Asked asked_;
  // Declared after the descriptors and asked_, hence destroyed before them: the console holds the
  // number of endRead_ and a pointer to asked_.
  std::unique_ptr<Console> console_ = std::make_unique<Console>();
  harness::Screen screen_{kColumns, kRows};
  std::string output_;
};

TEST_F(ConsoleSession, OpensInRawModeDrawsTheGridAndGivesTheTerminalBackAsFound) {
  ASSERT_EQ(Open(), std::nullopt);
  const termios raw = Modes();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl-C and Ctrl-Z still signal";
  EXPECT_EQ(console_->StartupSize().columns, kColumns);
  EXPECT_EQ(console_->StartupSize().rows, kRows);

  ScreenGrid grid(kColumns, kRows);
  grid.Set(0, 0, Cell{'o', 0x1E});
  grid.Set(1, 0, Cell{'k', 0x1E});
  // The grid counts from 0 and the emulator from 1: column 4, row 2 here is Position{5, 3} below,
  // and grid row 0 is RowText(1).
  grid.cursorColumn = 4;
  grid.cursorRow = 2;
  console_->Attach(grid);
  console_->Update();
  ReadTerminal();
  EXPECT_EQ(screen_.RowText(1), "ok") << screen_.Dump();

  console_->Close();
  ReadTerminal();
  EXPECT_TRUE(SameModes(Modes(), found_));
  EXPECT_TRUE(screen_.CursorVisible());
  EXPECT_EQ(screen_.Cursor(), (harness::Position{5, 3})) << "where the grid's cursor was";
  EXPECT_NE(output_.rfind("\x1b[0m"), std::string::npos) << "colours reset";
  console_->Close();  // a second time changes nothing
  EXPECT_TRUE(SameModes(Modes(), found_));
}

TEST_F(ConsoleSession, AWrongSettingIsSaidBeforeTheTerminalIsTouched) {
  // Goes out of scope before the fixture's screenSetting_, so the variable is first unset again
  // and then given its value from before the test.
  ScopedVariable wrong("KALVINOR_SCREEN", "80by25");
  const std::optional<std::string> error = Open();
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("KALVINOR_SCREEN"), std::string::npos) << *error;
  EXPECT_TRUE(SameModes(Modes(), found_));
  ReadTerminal();
  EXPECT_EQ(output_, "");
}

TEST_F(ConsoleSession, WaitsSayWhyTheyEnded) {
  ASSERT_EQ(Open(), std::nullopt);
  Type("ab");
  // One wait covers both keys, which then come out in the order typed; an empty queue gives
  // nullopt.
  EXPECT_EQ(console_->WaitForInput(2000).end, WaitEnd::kReady);
  EXPECT_EQ(console_->TakeInput(), 'a');
  EXPECT_EQ(console_->TakeInput(), 'b');
  EXPECT_EQ(console_->TakeInput(), std::nullopt);

  auto start = steady_clock::now();
  EXPECT_EQ(console_->WaitForInput(40).end, WaitEnd::kTimedOut);
  // Only the lower bound is checked, since a busy machine may wake the test late.
  EXPECT_GE(steady_clock::now() - start, milliseconds(40));
  start = steady_clock::now();
  EXPECT_EQ(console_->Sleep(40).end, WaitEnd::kTimedOut);
  EXPECT_GE(steady_clock::now() - start, milliseconds(40));
  EXPECT_GT(asked_.endChecks, 0) << "every wait gives the program its chance to end";

  // Asked to end, a program that goes on gets the wait back at once, without a key.
  ASSERT_EQ(write(endWrite_.get(), "x", 1), 1);
  EXPECT_EQ(console_->WaitForInput(-1).end, WaitEnd::kInterrupted);
  // The callback leaves the byte in the pipe, and the sleep must end for it as the wait did; a
  // sleep that missed it would hold the test for a minute.
  EXPECT_EQ(console_->Sleep(60'000).end, WaitEnd::kInterrupted);
  EXPECT_EQ(asked_.hangUps, 0);
}

TEST_F(ConsoleSession, ASleepKeepsTheKeysTypedMeanwhile) {
  ASSERT_EQ(Open(), std::nullopt);
  Type("k");
  // The key is there before the sleep starts, and must neither cut it short nor be lost to the
  // wait that follows.
  EXPECT_EQ(console_->Sleep(30).end, WaitEnd::kTimedOut);
  EXPECT_EQ(console_->WaitForInput(2000).end, WaitEnd::kReady);
  EXPECT_EQ(console_->TakeAllInput(), "k");
}

TEST_F(ConsoleSession, ATerminalThatHangsUpEndsTheWaitAndAsksTheProgramToEnd) {
  ASSERT_EQ(Open(), std::nullopt);
  // Closing the only master descriptor hangs up the slave side; Type and ReadTerminal are of no
  // use from here on.
  master_.Reset();
  EXPECT_EQ(console_->WaitForInput(-1).end, WaitEnd::kHungUp);
  EXPECT_EQ(asked_.hangUps, 1);
  EXPECT_EQ(console_->Sleep(60'000).end, WaitEnd::kHungUp) << "no key can come any more";
  EXPECT_EQ(asked_.hangUps, 1) << "asked once";
}

TEST_F(ConsoleSession, AWaitThatCannotWatchTheTerminalFailsWithItsError) {
  ASSERT_EQ(Open(), std::nullopt);
  // Fewer descriptors allowed than a wait watches: the watch itself fails.
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  rlimit tight = limit;
  // Only the soft limit drops, so the process may raise it again without privilege, and
  // descriptors already open keep working.
  tight.rlim_cur = 2;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const WaitOutcome outcome = console_->WaitForInput(-1);
  const WaitOutcome slept = console_->Sleep(60'000);
  // Put back before the outcomes are checked, so that the checks and their reports run under the
  // usual limit.
  setrlimit(RLIMIT_NOFILE, &limit);
  EXPECT_EQ(outcome.end, WaitEnd::kFailed);
  // The error that poll gives when it is passed more entries than the soft limit allows.
  EXPECT_EQ(outcome.error, EINVAL);
  EXPECT_EQ(slept.end, WaitEnd::kFailed) << "a sleep no longer passes over a failed watch";
}

TEST_F(ConsoleSession, LentKeysStayWithTheTerminalAndTheSignalKeysArriveAsBytes) {
  ASSERT_EQ(Open(), std::nullopt);
  console_->LendInterruptKeys();
  EXPECT_EQ(Modes().c_lflag & ISIG, 0u);
  Type("\x03");
  EXPECT_EQ(console_->WaitForInput(40).end, WaitEnd::kTimedOut) << "the child reads the keys";
  char byte = 0;
  pollfd readable{console_->InputFd(), POLLIN, 0};
  ASSERT_EQ(poll(&readable, 1, 2000), 1);
  // The test reads in the child's place. Left unread, the byte would come out ahead of the "z"
  // typed after the keys are reclaimed.
  ASSERT_EQ(read(console_->InputFd(), &byte, 1), 1);
  EXPECT_EQ(byte, '\x03');
  console_->ReclaimInterruptKeys();
  EXPECT_NE(Modes().c_lflag & ISIG, 0u);
  Type("z");
  EXPECT_EQ(console_->WaitForInput(2000).end, WaitEnd::kReady);
  EXPECT_EQ(console_->TakeInput(), 'z');
}

TEST_F(ConsoleSession, AResizeIsDrawnAtTheNextWait) {
  ASSERT_EQ(Open(), std::nullopt);
  ScreenGrid grid(kColumns, kRows);
  grid.Set(kColumns - 1, 0, Cell{'#', 0x4F});
  console_->Attach(grid);
  console_->Update();
  ReadTerminal();
  winsize smaller{};
  smaller.ws_col = 40;
  smaller.ws_row = 10;
  ASSERT_EQ(ioctl(master_.get(), TIOCSWINSZ, &smaller), 0);
  // The kernel signals a resize to the terminal's foreground process group, and this terminal does
  // not control the test process, so the signal is raised by hand.
  raise(SIGWINCH);
  // The first drawing contains the '#', so it has to be read and dropped before the repaint is
  // searched for it.
  output_.clear();
  console_->Sleep(20);
  ReadTerminal();
  EXPECT_NE(output_, "") << "a repaint";
  EXPECT_EQ(output_.find('#'), std::string::npos) << "the last column is beyond the smaller terminal";
}

}  // namespace
}  // namespace crt::console
