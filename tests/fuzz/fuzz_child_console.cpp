// Arbitrary bytes, cut into arbitrary pieces, as a child's output on a small screen: the text that
// the console shows never holds an Esc, the cursor stays on the screen, and what it answers the
// child is a cursor position report.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <string_view>

#include "platform/crt/crt.h"
#include "platform/crt/screen/screen_channels.h"
#include "platform/crt/screen/screen_model.h"
#include "platform/dos/system/child_console.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "child console: %s\n", what);
  std::abort();
}

}  // namespace

// Two bytes choose the screen's size; then each byte below 0x04 ends a piece (and is no output).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  crt::SetUpScreen(1 + data[0] % 12, 1 + data[1] % 8, true);
  int result = 0;
  const std::unique_ptr<rt::ChannelDriver> console = crt::ConsoleDeviceOpener().Open(rt::ChannelMode::kOutput, result);
  if (console == nullptr) Fail("the console writer does not open");
  static const std::regex kPositionReport("(\x1b\\[[0-9]+;[0-9]+R)*");
  dos::system::ChildConsole child([&](std::string_view text) {
    if (text.find('\x1b') != std::string_view::npos) Fail("an Esc shown as text");
    console->Write(text);
  });
  std::string piece;
  const auto show = [&] {
    if (!std::regex_match(child.Show(piece), kPositionReport)) Fail("an answer that is no position report");
    piece.clear();
    const crt::ScreenGrid& grid = crt::Screen();
    if (grid.cursorColumn < 0 || grid.cursorColumn >= grid.columns() || grid.cursorRow < 0 ||
        grid.cursorRow >= grid.rows()) {
      Fail("the cursor left the screen");
    }
  };
  for (std::size_t i = 2; i < size; ++i) {
    if (data[i] < 0x04) {
      show();
    } else {
      piece += static_cast<char>(data[i]);
    }
  }
  show();
  return 0;
}
