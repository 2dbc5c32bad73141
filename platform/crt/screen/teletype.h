#pragma once
// Text at the shared cursor, as both writers put it on the grid: codes 7, 8, 10 and 13 act, every
// other code shows its glyph. A character in the area's last column moves the cursor on at once,
// so a full row leaves it at the start of the next one, and on the bottom row that scrolls.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/crt/screen/screen_grid.h"
#include "platform/crt/screen/screen_region.h"

namespace crt {

struct TextLayout {
  Region area;  // where text wraps and what a line feed on its bottom row scrolls
  // The attribute of written cells and of the new bottom line after a scroll. Without one,
  // written cells keep their attribute and the new line takes that of the bottom row's last cell.
  std::optional<std::uint8_t> attr;
};

// A call out of the screen model to the facility, given the pointer that the facility set it up
// with; one without a function does nothing.
struct Callback {
  void (*call)(void* user) = nullptr;
  void* user = nullptr;
  void operator()() const {
    if (call != nullptr) call(user);
  }
};

// Writes the text at the grid's cursor within the layout; code 7 calls `bell`.
void PutText(ScreenGrid& grid, std::string_view text, const TextLayout& layout, const Callback& bell);

}  // namespace crt
