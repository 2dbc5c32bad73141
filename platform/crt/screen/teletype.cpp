#include "platform/crt/screen/teletype.h"

#include <algorithm>

namespace crt {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;

// The codes that act; every other code shows its glyph.
bool Acts(char c) {
  const auto code = static_cast<std::uint8_t>(c);
  return code == kBell || code == kBackspace || code == kLineFeed || code == kCarriageReturn;
}

// A cursor below the area (the console device may leave it there) also ends on its bottom row.
void LineFeed(ScreenGrid& grid, const TextLayout& layout) {
  const Region& area = layout.area;
  if (++grid.cursorRow <= area.bottom) return;
  grid.cursorRow = area.bottom;
  const std::uint8_t blank = layout.attr.value_or(grid.at(area.right, area.bottom).attr);
  ScrollUp(grid, area, blank);
}

// Glyphs from the cursor on as far as the area's row reaches; returns how many were written.
std::size_t PutGlyphs(ScreenGrid& grid, std::string_view glyphs, const TextLayout& layout) {
  // A cursor past the area's right edge still writes its one glyph there before it wraps.
  const auto room = static_cast<std::size_t>(std::max(layout.area.right - grid.cursorColumn + 1, 1));
  const std::string_view written = glyphs.substr(0, room);
  grid.PutGlyphs(grid.cursorColumn, grid.cursorRow, written, layout.attr);
  grid.cursorColumn += static_cast<int>(written.size());
  if (grid.cursorColumn > layout.area.right) {
    grid.cursorColumn = layout.area.left;
    LineFeed(grid, layout);
  }
  return written.size();
}

}  // namespace

void PutText(ScreenGrid& grid, std::string_view text, const TextLayout& layout, const Callback& bell) {
  while (!text.empty()) {
    const auto code = static_cast<std::uint8_t>(text.front());
    switch (code) {
      case kBell:
        bell();
        break;
      case kBackspace:
        if (grid.cursorColumn > layout.area.left) --grid.cursorColumn;
        break;
      case kLineFeed:
        LineFeed(grid, layout);
        break;
      case kCarriageReturn:
        grid.cursorColumn = layout.area.left;
        break;
      default: {
        const auto glyphs = static_cast<std::size_t>(std::find_if(text.begin(), text.end(), Acts) - text.begin());
        text.remove_prefix(PutGlyphs(grid, text.substr(0, glyphs), layout));
        continue;
      }
    }
    text.remove_prefix(1);
  }
}

}  // namespace crt
