/*
 * Echoes key presses to StdOut for the menus and tests, and builds hexadecimal text from the
 * lowest digit up.
 */
#include "frame/core/key_echo.h"

#include "frame/core/program.h"
#include "platform/crt/crt.h"
#include "platform/runtime/write.h"

using rt::Write;

char ReadKeyEcho() {
  char c = crt::ReadKeyChar();
  if (c == 0) {
    Write(StdOut, ">> ");
    c = crt::ReadKeyChar();
  }
  Write(StdOut, c, "  <", static_cast<std::uint8_t>(c), ">  ");
  return c;
}

rt::String HexStr(std::int32_t value, std::int16_t count) {
  if (count > 8) count = 8;
  rt::String s;
  auto bits = static_cast<std::uint32_t>(value);
  while (count > 0) {
    // Each digit goes in front of the earlier ones: 0x1A2 with count 2 gives \"2\", then \"A2\".
    const char digit[] = {hexDigits[bits & 15]};
    s = rt::Concat(std::string_view(digit, 1), s);
    bits >>= 4;
    --count;
  }
  return s;
}
