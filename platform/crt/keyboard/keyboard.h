#pragma once
// The keyboard: keys from the console, decoded to the PC's codes.
#include <cstdint>
#include <optional>

#include "platform/crt/console/console.h"
#include "platform/crt/keyboard/key_reader.h"

namespace crt::keyboard {

// The bytes that the console has taken from the terminal, one at a time. A wait that cannot go
// on ends the program.
class ConsoleBytes final : public ByteSource {
 public:
  explicit ConsoleBytes(console::Console& console) : console_(console) {}
  std::optional<std::uint8_t> Next(int timeoutMs) override;

 private:
  console::Console& console_;
};

// The key reader of an open console, with the terminal's keys as the console's terminfo entry
// names them.
class Keyboard {
 public:
  explicit Keyboard(console::Console& console);
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  KeyReader& reader() { return reader_; }

 private:
  ConsoleBytes bytes_;
  KeyReader reader_;
};

// Waits for a key: an extended key gives 0, then its scan code at the next call, at once. A
// terminal that hangs up ends the program in the wait.
char ReadKey(Keyboard& keyboard);

// True when the rest of a key read is already decoded (an extended key's scan code): the next
// ReadKey gives it without waiting, so the screen need not be brought up to date before it.
bool KeyWaiting(Keyboard& keyboard);

}  // namespace crt::keyboard
