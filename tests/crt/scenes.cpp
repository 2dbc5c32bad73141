/*
 * Draws the two scenes with window, cursor and colour calls, sending text through the caller's
 * writer. Every step builds on the window, cursor and colours left by the one before, so the order
 * of calls decides the picture.
 */
#include "tests/crt/scenes.h"

#include "platform/crt/crt.h"

namespace crt::testing {

void WindowScene(TextWriter out) {
  MoveCursor(10, 6);
  out("starting window test...");
  SetWindow(10, 10, 70, 20);
  SetTextBackground(2);
  ClearWindow();
  out("window test\r\n");
  SetWindow(11, 11, 69, 19);
  SetTextBackground(1);
  ClearWindow();
  SetTextColor(15);
  out("window");
  SetTextBackground(0);
  ClearToLineEnd();
  MoveCursor(1, 2);
  out("line2");
  MoveCursor(1, 3);
  out("line3");
  MoveCursor(1, 4);
  out("line4");
  MoveCursor(1, 3);
  SetTextBackground(3);
  // Deleting pulls line4 up and inserting pushes it back down, which leaves row 3 empty in the new
  // background.
  DeleteLine();
  InsertLine();
  MoveCursor(1, 5);
  LowVideo();
  out(" LowVideo");
  HighVideo();
  out(" HighVideo");
  NormVideo();
  out(" NormVideo");
  MoveCursor(40, 6);
  SetTextColor(138);
  out("blinktext at 40,24");
  SetTextColor(10);
  SetWindow(1, 1, 80, 25);
  out(" I am back");
}

// afterLine runs after each line's text and line feed have been passed to out.
void ScrollScene(TextWriter out, void (*afterLine)()) {
  SetWindow(10, 10, 70, 24);
  SetTextBackground(14);
  SetTextColor(1);
  ClearWindow();
  out("scroll test (with delay)\r\n");
  SetWindow(11, 11, 69, 23);
  SetTextBackground(4);
  ClearWindow();
  SetTextColor(15);
  for (int i = 1; i <= 20; ++i) {
    out("line " + std::string(i < 10 ? " " : "") + std::to_string(i) + "\r\n");
    afterLine();
  }
}

}  // namespace crt::testing
