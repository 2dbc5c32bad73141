#include "platform/crt/keyboard/keyboard.h"

#include <csignal>

#include "platform/crt/console/controlling_terminal.h"
#include "platform/crt/console/terminal_signals.h"
#include "platform/crt/keyboard/key_reader.h"

namespace crt::keyboard {

namespace {

// The bytes that the console has taken from the terminal, one at a time. A wait that cannot go
// on ends the program.
class ConsoleBytes final : public ByteSource {
 public:
  explicit ConsoleBytes(console::Console& console) : console_(console) {}
  std::optional<std::uint8_t> Next(int timeoutMs) override {
    const console::WaitOutcome outcome = console_.WaitForInput(timeoutMs);
    console::EndUnlessWaitWentOn(outcome);
    if (outcome.end != console::WaitEnd::kReady) return std::nullopt;
    return console_.TakeInput();
  }

 private:
  console::Console& console_;
};

// Ctrl-C and Ctrl-Z, when a keyboard protocol sends them as sequences: the signals that the
// terminal would have sent for them.
bool SignalKey(Key key) {
  if (key.extended) return false;
  const int signal = console::signals::SignalOfKey(key.code);
  if (signal == 0) return false;
  std::raise(signal);
  return true;
}

KeyReader& ReaderOf(console::Console& console) {
  static ConsoleBytes bytes(console);
  static KeyReader reader(bytes, TerminalKeysOf(console.TerminalEntry()), SignalKey, console.BsIsCtrlBackspace());
  return reader;
}

}  // namespace

char ReadKey(console::Console& console) { return static_cast<char>(ReaderOf(console).Read()); }

bool KeyWaiting(console::Console& console) { return ReaderOf(console).CodeWaiting(); }

}  // namespace crt::keyboard
