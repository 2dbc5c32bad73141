#pragma once
// The program's window test and scroll test run as the scenes of scenes.h.
#include "frame/core/program.h"
#include "platform/runtime/text_channel.h"

namespace crt::testing {

// Runs one of the two tests on an 80 x 25 screen. Its screen reports, and the screen test's
// numbers and ruler under the windows, go to ConsoleOut, bound here to "NUL": the scenes are the
// windows, which the tests write to StdOut.
inline void RunScene(void (*test)()) {
  screenWidth = 80;
  screenHeight = 25;
  rt::Bind(ConsoleOut, "NUL");
  rt::OpenWrite(ConsoleOut);
  test();
  rt::Close(ConsoleOut);
}

}  // namespace crt::testing
