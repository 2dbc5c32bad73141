#include "platform/crt/keyboard/keyboard.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/crt/console/console.h"
#include "platform/crt/keyboard/key_reader.h"

namespace crt::keyboard {

namespace {

// The console's bytes, read one at a time so that nothing beyond the key in hand leaves the
// terminal: keys typed ahead stay there for the next read, or for a program that is run.
class ConsoleBytes final : public ByteSource {
 public:
  std::optional<std::uint8_t> Next(int timeout_ms) override {
    if (!typed_ahead_taken_) {
      typed_ahead_ = console::TakeTypedAhead();
      typed_ahead_taken_ = true;
    }
    if (next_typed_ < typed_ahead_.size()) {
      console::Update();  // as a wait would
      return static_cast<std::uint8_t>(typed_ahead_[next_typed_++]);
    }
    for (;;) {
      if (!console::WaitForInput(timeout_ms)) return std::nullopt;
      std::uint8_t byte = 0;
      const ssize_t count = read(console::InputFd(), &byte, 1);
      if (count == 1) return byte;
      if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      TerminalGone();
    }
  }

 private:
  // End of input or a read error: the terminal has hung up. The program ends as on a hang-up,
  // with the terminal's state restored by the console's handler; should that return, it ends here.
  [[noreturn]] static void TerminalGone() {
    std::raise(SIGHUP);
    std::exit(1);
  }

  std::string typed_ahead_;  // while start-up asked the terminal
  std::size_t next_typed_ = 0;
  bool typed_ahead_taken_ = false;
};

// Ctrl-C and Ctrl-Z, when a keyboard protocol sends them as sequences: the signals that the
// terminal would have sent for them.
bool SignalKey(Key key) {
  if (key.extended) return false;
  const int signal = console::SignalOfKey(key.code);
  if (signal == 0) return false;
  std::raise(signal);
  return true;
}

}  // namespace

char ReadKey() {
  static ConsoleBytes bytes;
  static KeyReader reader(bytes, LoadTerminalKeys(std::getenv("TERM")), SignalKey);
  return static_cast<char>(reader.Read());
}

}  // namespace crt::keyboard
