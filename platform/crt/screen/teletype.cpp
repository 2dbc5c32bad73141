#include "platform/crt/screen/teletype.h"

namespace crt {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;

// A cursor below the area (the console device may leave it there) also ends on its bottom row.
void LineFeed(ScreenGrid& grid, const TextLayout& layout) {
  const Region& area = layout.area;
  if (++grid.cursorRow <= area.bottom) return;
  grid.cursorRow = area.bottom;
  const std::uint8_t blank = layout.attr.value_or(grid.at(area.right, area.bottom).attr);
  ScrollUp(grid, area, blank);
}

void PutGlyph(ScreenGrid& grid, std::uint8_t code, const TextLayout& layout) {
  const std::uint8_t attr =
      layout.attr.value_or(grid.at(grid.cursorColumn, grid.cursorRow).attr);
  grid.Set(grid.cursorColumn, grid.cursorRow, Cell{code, attr});
  if (++grid.cursorColumn <= layout.area.right) return;
  grid.cursorColumn = layout.area.left;
  LineFeed(grid, layout);
}

}  // namespace

void PutText(ScreenGrid& grid, std::string_view text, const TextLayout& layout, void (*bell)()) {
  for (const char c : text) {
    const auto code = static_cast<std::uint8_t>(c);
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
      default:
        PutGlyph(grid, code, layout);
        break;
    }
  }
}

}  // namespace crt
