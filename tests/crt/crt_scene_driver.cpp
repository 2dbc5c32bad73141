// A small program for the terminal tests: it sets the platform up on its terminal, draws the
// scene that its argument names and waits for a key before it ends with exit code 0.
#include <cstdint>
#include <string_view>

#include "crt_tests/crt_tests.h"
#include "frame/platform_start.h"
#include "platform/crt/crt.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/text_channel.h"
#include "platform/runtime/write.h"
#include "tests/crt/program_scenes.h"

namespace {

rt::TextChannel consoleOut;

// Every code through the console device, 32 to a row from row 1, each its own statement; the four
// codes that it acts on instead are written together below the table.
void Glyphs() {
  constexpr int kPerRow = 32;
  for (int code = 0; code < 256; ++code) {
    if (code == 7 || code == 8 || code == 10 || code == 13) continue;
    crt::MoveCursor(static_cast<std::uint8_t>(1 + code % kPerRow), static_cast<std::uint8_t>(1 + code / kPerRow));
    rt::Write(consoleOut, rt::Chr(static_cast<std::uint8_t>(code)));
  }
  crt::MoveCursor(5, 10);
  rt::Write(consoleOut, "ab", rt::Chr(8), "c", rt::Chr(13), "d", rt::Chr(10), "e", rt::Chr(7));
}

// The screen test's row numbers and ruler through the console device, over a bottom row painted
// yellow on magenta.
void RowNumbers() {
  crt::SetWindow(1, 25, 80, 25);
  crt::SetTextBackground(5);
  crt::SetTextColor(14);
  crt::ClearWindow();
  crt::SetWindow(1, 1, 80, 25);
  crt::MoveCursor(1, 2);
  for (int row = 2; row <= 24; ++row) rt::WriteLn(consoleOut, row);
  rt::Write(consoleOut, 25);
  crt::MoveCursor(1, 3);
  for (int tens = 0; tens < 8; ++tens) rt::Write(consoleOut, "1234567890");
}

// The 16 foregrounds on the 8 backgrounds, through StdOut: row N (from 0) holds colour N and its bright or dim
// twin N xor 8 in turn on each background, so that every colour follows both a bright and a dim
// one.
void Colours() {
  constexpr int kTwin = 8;
  for (int row = 0; row < 16; ++row) {
    crt::MoveCursor(1, static_cast<std::uint8_t>(row + 1));
    for (int background = 0; background < 8; ++background) {
      crt::SetTextBackground(static_cast<std::uint8_t>(background));
      for (const int foreground : {row, row ^ kTwin}) {
        crt::SetTextColor(static_cast<std::uint8_t>(foreground));
        rt::Write(rt::StdOut, "Ab");
      }
    }
  }
  crt::SetTextColor(7);
  crt::SetTextBackground(0);
}

}  // namespace

int main(int argc, char** argv) {
  StartPlatform();
  rt::Bind(consoleOut, "CON");
  rt::OpenWrite(consoleOut);

  const std::string_view scene = argc > 1 ? argv[1] : "";
  if (scene == "window") {
    crt::testing::RunScene(WindowTest);
  } else if (scene == "scroll") {
    crt::testing::RunScene(ScrollTest);
  } else if (scene == "glyphs") {
    Glyphs();
  } else if (scene == "rows") {
    RowNumbers();
  } else if (scene == "colours") {
    Colours();
  }
  crt::ReadKeyChar();
  rt::Halt(0);
}
