#include "platform/crt/keyboard/keyboard.h"

#include <cstdlib>

#include "platform/crt/console/console.h"
#include "platform/crt/keyboard/key_reader.h"

namespace crt::keyboard {

namespace {

// The bytes that the console has taken from the terminal, one at a time. A terminal that hangs up
// ends the program in the console's wait.
class ConsoleBytes final : public ByteSource {
 public:
  std::optional<std::uint8_t> Next(int timeout_ms) override {
    if (!console::WaitForInput(timeout_ms)) return std::nullopt;
    return console::TakeInput();
  }
};

}  // namespace

char ReadKey() {
  static ConsoleBytes bytes;
  static KeyReader reader(bytes, LoadTerminalKeys(std::getenv("TERM")));
  return static_cast<char>(reader.Read());
}

}  // namespace crt::keyboard
