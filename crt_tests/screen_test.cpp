// The screen report, the full-screen window and the screen test: row numbers, a ruler and the
// report, all through the console device.
#include <cstdint>

#include "crt_tests/crt_tests.h"
#include "frame/core/program.h"
#include "platform/crt/crt.h"
#include "platform/runtime/checks.h"
#include "platform/runtime/write.h"

using namespace crt;
using rt::Width;
using rt::Write;
using rt::WriteLn;

namespace {

// The report splits each window corner with these two: 0x184F gives 79 from the low byte and 24
// from the high byte.
std::uint8_t Lo(std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); }
std::uint8_t Hi(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }

}  // namespace

void ScreenReport() {
  Write(ConsoleOut, "   screen:  ", screenWidth, " * ", screenHeight);
  WriteLn(ConsoleOut, "   window: ", Lo(windowMin), ",", Hi(windowMin), " .. ", Lo(windowMax), ",", Hi(windowMax));
  Write(ConsoleOut, "   checkBreak=", Width(checkBreak, 5));
  Write(ConsoleOut, "   checkEOF=", checkEOF);
  WriteLn(ConsoleOut, "   checkSnow=", checkSnow);
  Write(ConsoleOut, "   directVideo=", directVideo);
  Write(ConsoleOut, "   textAttr=", textAttr);
  WriteLn(ConsoleOut, "   lastMode=", lastMode);
  // The position is read before this call writes anything, so it is where the fourth line starts,
  // not where its label ends.
  Write(ConsoleOut, "   cursorPos=", Width(CursorColumn(), 3), Width(CursorRow(), 3));
  Write(ConsoleOut, "   inputPiping=", inputPiping);
  WriteLn(ConsoleOut, "   outputPiping=", outputPiping);
}

void FullScreenWindow() {
  const std::uint8_t columns = rt::ToByte(screenWidth);
  const std::uint8_t rows = rt::ToByte(screenHeight);
  SetWindow(1, 1, columns, rows);
}

// Leaves the cursor where the ruler ends; ScrollTest reads that position and returns to it, so a
// change in the last write here moves it too.
void ScreenTest() {
  // On 25 lines the report starts on row 10. The row numbers written afterwards fit into the three
  // spaces that open each of its lines.
  MoveCursor(1, rt::ToByte(rt::Sub16(screenHeight, 15)));
  ScreenReport();
  MoveCursor(1, 2);
  const std::int16_t lastNumbered = rt::Sub16(screenHeight, 1);
  for (std::int16_t n = 2; n <= lastNumbered; ++n) {
    WriteLn(ConsoleOut, n);
  }
  // The last number goes out without a line end, which on the bottom row would scroll the screen
  // and shift every number off its row.
  Write(ConsoleOut, screenHeight);
  MoveCursor(1, 3);
  for (int tens = 1; tens <= 8; ++tens) {
    Write(ConsoleOut, "1234567890");
  }
}
