#pragma once
// A program run in a pseudo-terminal of its own, with a screen that reads back what it drew.
#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "harness/screen.h"
#include "harness/timeouts.h"

namespace harness {

struct Options {
  std::string program;
  std::vector<std::string> arguments;  // after the program's name, which is argv[0]
  int columns = 80;
  int rows = 25;
  // Changes to the environment: a value sets the variable, std::nullopt removes it. They apply
  // on top of the harness's own environment, from which the program's settings (KALVINOR_*),
  // LINES and COLUMNS are removed first, and of TERM=xterm-256color, COLORTERM=truecolor and
  // LC_ALL=C.UTF-8.
  std::map<std::string, std::optional<std::string>> environment;
  std::optional<std::filesystem::path> workingDirectory;
  // Redirections; without them the standard handle is the terminal. Output files are truncated.
  std::optional<std::filesystem::path> stdinFile;
  std::optional<std::filesystem::path> stdoutFile;
  std::optional<std::filesystem::path> stderrFile;
  // False: the terminal is still the standard handles, but the program's new session has no
  // controlling terminal, so /dev/tty cannot be opened.
  bool controllingTerminal = true;
  // How the terminal answers the program's queries: without this, as libvterm does. With it,
  // libvterm's answers are held back and this gets each piece of output as it arrives and gives
  // what the terminal writes back (nothing: it stays silent).
  std::function<std::string(std::string_view output)> answer;
};

// How a program ended, or that it has not.
struct ExitStatus {
  enum class Kind { kRunning, kExited, kSignalled };
  Kind kind = Kind::kRunning;
  int value = 0;  // the exit code or the signal number
  bool operator==(const ExitStatus&) const = default;
};
inline ExitStatus Exited(int code) { return {ExitStatus::Kind::kExited, code}; }
inline ExitStatus KilledBy(int signal) { return {ExitStatus::Kind::kSignalled, signal}; }
inline ExitStatus StillRunning() { return {}; }
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

// A terminal's modes, compared and printed like `stty -g`.
struct TtyModes {
  termios value{};
  bool operator==(const TtyModes& other) const { return ToString() == other.ToString(); }
  std::string ToString() const;
};
std::ostream& operator<<(std::ostream& out, const TtyModes& modes);

class Session {
 public:
  // Starts the program; throws std::runtime_error with the reason when it cannot (no such
  // program, a redirection file that will not open, a working directory that is missing).
  explicit Session(Options options);
  // Kills the program if it still runs, and whatever is left of its process group.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Sends bytes as typed on the keyboard. Type once the program shows that it waits for a key:
  // until it takes the terminal out of line mode, the terminal echoes and holds what is typed.
  // Throws std::runtime_error when the terminal takes no more (the program has gone).
  void Type(std::string_view bytes);
  // Sends a named key in xterm's form (see KeyBytes in keys.h).
  void Key(std::string_view name);

  // Reads the program's output until `done` holds for the screen; false when it does not hold
  // within the timeout, or the program has ended and closed the terminal without it holding.
  bool WaitFor(const std::function<bool(const harness::Screen&)>& done, Duration timeout = kDefaultTimeout);
  // Until the text shows anywhere on the screen, or on the given row.
  bool WaitForText(std::string_view text, Duration timeout = kDefaultTimeout);
  bool WaitForTextOnRow(std::string_view text, int row, Duration timeout = kDefaultTimeout);
  // Until no output has come for `quiet`; false when output still came at the timeout.
  bool WaitQuiet(Duration quiet = kDefaultQuiet, Duration timeout = kDefaultTimeout);
  // Until the program ends; then everything it wrote has been read. StillRunning() on timeout.
  ExitStatus WaitExit(Duration timeout = kDefaultTimeout);
  // Until the program ends, reading nothing of what it writes, as a terminal that has stopped
  // reading. StillRunning() on timeout.
  ExitStatus WaitExitUnread(Duration timeout);

  void Signal(int signal);
  // Closes the terminal, as a link that drops: the program's session gets SIGHUP and its reads end.
  // Nothing more is read or typed afterwards.
  void HangUp();
  // Resizes the terminal: the program gets SIGWINCH, the screen takes the new size.
  void Resize(int columns, int rows);

  // The screen with everything that has arrived so far (it does not wait).
  const harness::Screen& Screen();
  // Everything the program wrote to the terminal so far, byte for byte.
  const std::string& Output();
  int BellCount() { return Screen().BellCount(); }
  std::string Dump() { return Screen().Dump(); }

  // The terminal's modes now, and as they were before the program started.
  TtyModes TerminalModes() const;
  const TtyModes& InitialTerminalModes() const { return initialModes_; }

  pid_t Pid() const { return pid_; }
  // The write calls that the program has made so far, as the kernel counts them ("syscw" in
  // /proc/PID/io); -1 when it does not say.
  long WriteCalls() const;
  // Whether the program waits to write to the terminal, as it comes to once a terminal that has
  // stopped reading holds all that it can take: it is in a write to the terminal, or in a poll
  // for the terminal to take output (read from /proc/PID/syscall and the program's memory).
  bool WaitsToWrite() const;
  // Until it does, reading nothing; false when it does not at the timeout.
  bool WaitUntilItWaitsToWrite(Duration timeout = kDefaultTimeout) const;

 private:
  // Reads what has come, waiting up to `wait` for the first bytes; true when any came.
  bool Pump(Duration wait);
  // What the terminal sends, answers and typed keys alike, in order: queued behind what the
  // program has not taken yet, so that an answer of any length reaches it whole.
  void Send(std::string_view bytes);
  // Writes as much of the queue as the terminal takes now; false when it takes nothing more ever.
  bool Flush();
  bool Reap(int flags);

  harness::Screen screen_;
  std::function<std::string(std::string_view output)> answer_;
  std::string output_;
  std::string unsent_;  // what the terminal has to send and the program has not taken yet
  int master_ = -1;
  pid_t pid_ = -1;
  bool closed_ = false;  // the terminal has no writer left: no more output can come
  ExitStatus status_;
  TtyModes initialModes_;
};

}  // namespace harness
