// Runs a program in a pseudo-terminal of its own inside the terminal that starts this, passes
// everything through unchanged both ways, and keeps a copy of what the program wrote, so that a
// test can read the program's screen back while the program's standard output stays a terminal.
// Before the program starts and after it ends, it asks the terminal for the modes that the
// program may change while it runs, so that a test can compare them.
//
//   terminal_tap DIR PROGRAM
//
// DIR/screen receives the program's output (anew for each run), DIR/modes a line with the
// terminal's answers before the run and one after. The exit code is the program's, or 128 and
// the signal that ended it. Where DIR/hold exists, the first run stops where a test can see what
// the start-up queries leave on the screen (below).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "tests/keyboard/decode_helpers.h"

namespace {

using Clock = std::chrono::steady_clock;

// DECRQM for "meta sends escape" (1036), synchronized output (2026) and the cursor keys' mode
// (DECCKM, 1, which keypad transmit mode sets), the kitty keyboard protocol's flags, xterm's
// modifyOtherKeys (XTQMODKEYS), and the primary device attributes, which every terminal answers,
// last.
constexpr std::string_view kModeQueries = "\033[?1036$p\033[?2026$p\033[?1$p\033[?u\033[?4m\033[c";
constexpr auto kAnswerLimit = std::chrono::seconds(3);

// Where DIR/hold exists, the tap stops twice for a test to photograph the terminal: on a cleared
// screen before the program starts, and as soon as it has passed on the write that holds the
// program's start-up queries (the primary device attributes request among them), before anything
// the program writes after it. At each stop it creates DIR/NAME.held and goes on once the test has
// created DIR/NAME.go; the terminal's answers still reach the program meanwhile. The cursor is
// hidden from the first stop until after the second, so that the two pictures differ in nothing
// where the queries show nothing.
constexpr std::string_view kQueriesEnd = "\033[c";
// The screen cleared and the cursor hidden, then the primary attributes asked for, whose answer
// says that the terminal has taken the rest.
constexpr std::string_view kClearScreen = "\033[H\033[2J\033[?25l\033[c";
constexpr std::string_view kShowCursor = "\033[?25h";

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void Stop(const std::string& directory, const char* name) {
  std::ofstream(directory + "/" + name + ".held");
  while (!Exists(directory + "/" + name + ".go")) usleep(10'000);
}
volatile sig_atomic_t resized = 0;

void OnResize(int) { resized = 1; }

// Whether the answers end with the primary device attributes: CSI ? ... c.
bool HasDeviceAttributes(const std::string& answers) {
  return answers.ends_with('c') && answers.rfind("\033[?") != std::string::npos;
}

// Writes the queries, which end with the primary device attributes request, and returns the
// terminal's answers up to its answer to that: the terminal has then taken all before it.
std::string Ask(std::string_view queries) {
  [[maybe_unused]] const ssize_t sent = write(1, queries.data(), queries.size());
  std::string answers;
  const auto deadline = Clock::now() + kAnswerLimit;
  while (!HasDeviceAttributes(answers) && Clock::now() < deadline) {
    pollfd ready{0, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    char chunk[256];
    const ssize_t got = read(0, chunk, sizeof chunk);
    if (got <= 0) break;
    answers.append(chunk, static_cast<std::size_t>(got));
  }
  return answers;
}

void RecordModes(const std::string& directory) {
  std::ofstream(directory + "/modes", std::ios::app) << crt::keyboard::Printable(Ask(kModeQueries)) << "\n";
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t done = write(fd, bytes, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

// Passes bytes both ways until the program's side of the pseudo-terminal is closed; where
// `stopAfterQueries`, stops reading the program's output once what it wrote with its start-up
// queries, in the same write, has gone.
void Relay(int master, std::ofstream& screen, const std::string& directory, bool stopAfterQueries) {
  std::string written;  // what the program wrote until its queries' end
  bool holding = false;
  const auto pass = [&](std::string_view bytes) {
    WriteAll(1, bytes.data(), bytes.size());
    screen.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush();
  };
  for (;;) {
    if (resized) {
      resized = 0;
      winsize size{};
      if (ioctl(0, TIOCGWINSZ, &size) == 0) ioctl(master, TIOCSWINSZ, &size);
    }
    if (holding && Exists(directory + "/queries.go")) {
      holding = false;
      WriteAll(1, kShowCursor.data(), kShowCursor.size());
    }
    pollfd ready[2] = {{0, POLLIN, 0}, {master, static_cast<short>(holding ? 0 : POLLIN), 0}};
    if (poll(ready, 2, holding ? 10 : -1) < 0) continue;  // a resize
    char chunk[4096];
    if (ready[0].revents & POLLIN) {
      const ssize_t got = read(0, chunk, sizeof chunk);
      if (got > 0) WriteAll(master, chunk, static_cast<std::size_t>(got));
    }
    if (holding || !(ready[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t got = read(master, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    const std::string_view bytes(chunk, static_cast<std::size_t>(got));
    pass(bytes);
    if (stopAfterQueries) {
      written.append(bytes);
      if (written.find(kQueriesEnd) != std::string::npos) {
        stopAfterQueries = false;
        holding = true;
        std::ofstream(directory + "/queries.held");
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: terminal_tap DIR PROGRAM\n");
    return 2;
  }
  const std::string directory = argv[1];
  termios found{};
  if (tcgetattr(0, &found) != 0) {
    std::perror("terminal_tap: standard input");
    return 2;
  }
  // Each run draws on a screen of its own: a test that sees this run's first answers reads no
  // older screen.
  std::ofstream screen(directory + "/screen", std::ios::binary | std::ios::trunc);
  termios raw = found;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  RecordModes(directory);
  // The stops are for the first run that finds DIR/hold.
  const bool stops = Exists(directory + "/hold") && unlink((directory + "/hold").c_str()) == 0;
  if (stops) {
    Ask(kClearScreen);
    Stop(directory, "start");
  }

  winsize size{};
  ioctl(0, TIOCGWINSZ, &size);
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, &found, &size);
  if (child == 0) {
    execl(argv[2], argv[2], static_cast<char*>(nullptr));
    std::perror("terminal_tap: the program");
    _exit(127);
  }
  struct sigaction resize {};
  resize.sa_handler = OnResize;
  sigaction(SIGWINCH, &resize, nullptr);
  int status = 0;
  if (child > 0) {
    Relay(master, screen, directory, stops);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  RecordModes(directory);
  tcsetattr(0, TCSANOW, &found);
  if (child < 0) return 127;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
