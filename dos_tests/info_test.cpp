// The information test: the system version, the clock set and set back, and the Ctrl-Break and
// verify flags before and after switching them off.
#include <cstdint>
#include <string_view>

#include "dos_tests/dos_tests.h"
#include "frame/core/key_echo.h"
#include "frame/core/program.h"
#include "platform/crt/crt.h"
#include "platform/dos/dos.h"
#include "platform/runtime/write.h"

using namespace dos;
using rt::Width;
using rt::WriteLn;

namespace {

void ShowDateTime() {
  std::uint16_t year, month, day, dayOfWeek;
  std::uint16_t hour, minute, second, hundredths;
  GetClockDate(year, month, day, dayOfWeek);
  GetClockTime(hour, minute, second, hundredths);
  WriteLn(StdOut, "system date: ", Width(day, 2), ".", Width(month, 2), ".", Width(year, 2), "  ", Width(hour, 2), ":",
          Width(minute, 2), ":", Width(second, 2), ",", Width(hundredths, 2));
}

void ShowBreakVerify() {
  const auto showYesNo = [](bool flag, std::string_view label) { WriteLn(StdOut, label, flag ? "yes" : "no"); };
  const bool breakChecking = GetBreakChecking();
  const bool verifyChecking = GetVerifyChecking();
  showYesNo(breakChecking, "Ctrl-Break Checking: ");
  showYesNo(verifyChecking, "Verify Checking: ");
}

}  // namespace

void InfoTest() {
  crt::MoveCursor(1, 3);
  WriteLn(StdOut, "---globalInfo---");
  const std::uint16_t version = SystemVersion();
  WriteLn(StdOut, "dos version: ", HexStr(version & 0xFF, 2), ".", HexStr(version >> 8, 2));
  WriteLn(StdOut);

  std::uint16_t year, month, day, dayOfWeek;
  std::uint16_t hour, minute, second, hundredths;
  GetClockDate(year, month, day, dayOfWeek);
  GetClockTime(hour, minute, second, hundredths);
  ShowDateTime();
  {
    // The clock is set only to be set back: a run that is killed before it sets back, or another
    // run that has the clock set at the same time, must not leave it so.
    const TemporaryClockSettings setBack;
    SetClockDate(1999, 11, 11);
    SetClockTime(1, 2, 3, 4);
    ShowDateTime();
    SetClockDate(year, month, day);
    SetClockTime(hour, minute, second, hundredths);
  }
  ShowDateTime();
  WriteLn(StdOut);

  ShowBreakVerify();
  SetBreakChecking(false);
  SetVerifyChecking(false);
  ShowBreakVerify();
}
