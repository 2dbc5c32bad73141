#include "platform/crt/keyboard/keyboard.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/crt/console/console.h"
#include "platform/crt/keyboard/key_reader.h"

namespace crt::keyboard {

namespace {

// The console's bytes, read one at a time so that nothing beyond the key in hand leaves the
// terminal: keys typed ahead stay there for the next read, or for a program that is run.
class ConsoleBytes final : public ByteSource {
 public:
  std::optional<std::uint8_t> Next(int timeout_ms) override {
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
};

}  // namespace

char ReadKey() {
  static ConsoleBytes bytes;
  static KeyReader reader(bytes, LoadTerminalKeys(std::getenv("TERM")));
  return static_cast<char>(reader.Read());
}

}  // namespace crt::keyboard
