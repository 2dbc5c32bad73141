// Arbitrary bytes, cut into arbitrary pieces, through the start-up reply scanner: what it passes
// on to the keyboard is the input less the replies that it read, in order, and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/crt/console/terminal_query.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "reply scanner: %s\n", what);
  std::abort();
}

// True when every byte of part occurs in whole, in the same order.
bool IsSubsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (const char c : part) {
    at = whole.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

}  // namespace

// Each byte below 0x08 ends a piece (and is no input); the rest is the terminal's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  crt::console::ReplyScanner scanner;
  std::string input;
  std::string piece;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] < 0x08) {
      scanner.Feed(piece);
      piece.clear();
    } else {
      piece += static_cast<char>(data[i]);
      input += static_cast<char>(data[i]);
    }
  }
  scanner.Feed(piece);
  const std::string keys = scanner.TakeKeyBytes();
  if (!IsSubsequence(keys, input)) Fail("passed on bytes that did not come, or out of order");
  if (!scanner.TakeKeyBytes().empty()) Fail("passed the same bytes on twice");
  return 0;
}
