#include "platform/crt/keyboard/keyboard.h"

#include <csignal>

#include "platform/crt/console/controlling_terminal.h"
#include "platform/crt/console/terminal_signals.h"

namespace crt::keyboard {

namespace {

// Ctrl-C and Ctrl-Z, when a keyboard protocol sends them as sequences: the signals that the
// terminal would have sent for them.
bool SignalKey(Key key) {
  if (key.extended) return false;
  const int signal = console::signals::SignalOfKey(key.code);
  if (signal == 0) return false;
  std::raise(signal);
  return true;
}

// The terminal's own key strings: its entry's, and what it is known to send beyond them.
TerminalKeys KeysOf(const console::Console& console) {
  TerminalKeys keys = TerminalKeysOf(console.TerminalEntry());
  if (console.CtrlCursorKeysAsCsi()) AddCtrlCursorKeysAsCsi(keys);
  return keys;
}

}  // namespace

std::optional<std::uint8_t> ConsoleBytes::Next(int timeoutMs) {
  const console::WaitOutcome outcome = console_.WaitForInput(timeoutMs);
  console::EndUnlessWaitWentOn(outcome);
  if (outcome.end != console::WaitEnd::kReady) return std::nullopt;
  return console_.TakeInput();
}

Keyboard::Keyboard(console::Console& console)
    : bytes_(console), reader_(bytes_, KeysOf(console), SignalKey, console.BsIsCtrlBackspace()) {}

char ReadKey(Keyboard& keyboard) { return static_cast<char>(keyboard.reader().Read()); }

bool KeyWaiting(Keyboard& keyboard) { return keyboard.reader().CodeWaiting(); }

}  // namespace crt::keyboard
