// The window test and the scroll test: nested coloured windows over the screen test's background.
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

void WindowTest() {
  ClearWindow();
  ScreenTest();
  MoveCursor(1, 1);
  const std::uint8_t returnColumn = CursorColumn();
  const std::uint8_t returnRow = CursorRow();
  MoveCursor(10, 6);
  Write(StdOut, "starting window test...");

  SetWindow(10, 10, 70, 20);
  SetTextBackground(2);
  ClearWindow();
  WriteLn(StdOut, "window test");

  // One cell smaller on each side than the window before it, so a border of background 2 stays
  // visible, with the title in its top row.
  SetWindow(11, 11, 69, 19);
  SetTextBackground(1);
  ClearWindow();
  SetTextColor(15);
  Write(StdOut, "window");
  SetTextBackground(0);
  ClearToLineEnd();
  MoveCursor(1, 2);
  Write(StdOut, "line2");
  MoveCursor(1, 3);
  Write(StdOut, "line3");
  MoveCursor(1, 4);
  Write(StdOut, "line4");

  // Deleting row 3 removes \"line3\" and pulls \"line4\" up; inserting a row there pushes
  // \"line4\" back to row 4 and leaves row 3 empty.
  MoveCursor(1, 3);
  SetTextBackground(3);
  DeleteLine();
  InsertLine();

  MoveCursor(1, 5);
  LowVideo();
  Write(StdOut, " LowVideo");
  HighVideo();
  Write(StdOut, " HighVideo");
  NormVideo();
  Write(StdOut, " NormVideo");

  MoveCursor(40, 6);
  SetTextColor(138);
  Write(StdOut, "blinktext at 40,24");
  SetTextColor(10);

  // The full window comes back before the cursor does, because the saved position was taken in
  // full-screen coordinates.
  FullScreenWindow();
  MoveCursor(returnColumn, returnRow);
  Write(StdOut, " I am back");
  MoveCursor(1, rt::ToByte(rt::Sub16(screenHeight, 15)));
  ScreenReport();
}

void ScrollTest() {
  ClearWindow();
  ScreenTest();
  const std::uint8_t returnColumn = CursorColumn();
  const std::uint8_t returnRow = CursorRow();

  SetWindow(10, 10, 70, 24);
  SetTextBackground(14);
  SetTextColor(1);
  ClearWindow();
  WriteLn(StdOut, "scroll test (with delay)");

  SetWindow(11, 11, 69, 23);
  SetTextBackground(4);
  ClearWindow();
  SetTextColor(15);
  for (std::int16_t i = 1; i <= 20; ++i) {
    WriteLn(StdOut, "line ", Width(i, 2));
    Pause(50);
  }

  FullScreenWindow();
  MoveCursor(returnColumn, returnRow);
}
