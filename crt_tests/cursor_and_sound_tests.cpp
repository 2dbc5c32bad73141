// The cursor test, with its hooks for the cursor's visibility and shape, and the sound test.
#include <cstdint>

#include "crt_tests/crt_tests.h"
#include "frame/core/key_echo.h"
#include "frame/core/program.h"
#include "platform/crt/crt.h"
#include "platform/runtime/checks.h"
#include "platform/runtime/write.h"

using rt::Chr;
using rt::Write;

namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kBell = 7;

// The hooks leave the cursor alone: it keeps its visibility and shape through the whole test.
void CursorOff() {}
void CursorOn() {}
void CursorShape(bool /*insertMode*/) {}

}  // namespace

void CursorTest() {
  CursorOff();
  Write(StdOut, Chr(kCarriageReturn), "cursor is invisible,   press key ", Chr(kBell));
  ReadKeyEcho();
  CursorOn();
  CursorShape(false);
  Write(StdOut, Chr(kCarriageReturn), "cursor overwrite mode, press key ", Chr(kBell));
  ReadKeyEcho();
  CursorShape(true);
  Write(StdOut, Chr(kCarriageReturn), "cursor insert mode,    press key ", Chr(kBell));
  ReadKeyEcho();
}

void SoundTest() {
  for (std::uint16_t i = 1; i <= 5; ++i) {
    crt::StartTone(rt::MulU16(i, 220));
    crt::Pause(50);
  }
  crt::StopTone();
}
