// The facility's window, cursor, colour and line operations on the screen model.
#include <cstdint>
#include <optional>

#include "platform/crt/crt.h"
#include "platform/crt/screen/screen_model.h"
#include "platform/machine/text_attribute.h"

namespace crt {
namespace {

// The rows from the cursor's to the window's bottom, within the window's columns; nothing when
// the console device has left the cursor on a row outside the window.
std::optional<Region> RowsFromCursor() {
  const Region window = WindowRegion();
  const int row = Screen().cursorRow;
  if (!window.HoldsRow(row)) return std::nullopt;
  return Region{window.left, row, window.right, window.bottom};
}

}  // namespace

void ClearWindow() {
  const Region window = WindowRegion();
  ClearRegion(Screen(), window, textAttr);
  Screen().cursorColumn = window.left;
  Screen().cursorRow = window.top;
}

void ClearToLineEnd() {
  const Region window = WindowRegion();
  ScreenGrid& grid = Screen();
  if (grid.cursorColumn > window.right) return;
  ClearRegion(grid, Region{grid.cursorColumn, grid.cursorRow, window.right, grid.cursorRow}, textAttr);
}

void MoveCursor(std::uint8_t x, std::uint8_t y) {
  const Region window = WindowRegion();
  const int column = window.left + x - 1;
  const int row = window.top + y - 1;
  if (x < 1 || y < 1 || column > window.right || row > window.bottom) return;
  Screen().cursorColumn = column;
  Screen().cursorRow = row;
}

// Byte arithmetic, as the values are bytes: a cursor left of or above the window wraps round.
std::uint8_t CursorColumn() { return static_cast<std::uint8_t>(Screen().cursorColumn - WindowRegion().left + 1); }

std::uint8_t CursorRow() { return static_cast<std::uint8_t>(Screen().cursorRow - WindowRegion().top + 1); }

void SetWindow(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
  const ScreenGrid& grid = Screen();
  if (x1 < 1 || x1 > x2 || x2 > grid.columns()) return;
  if (y1 < 1 || y1 > y2 || y2 > grid.rows()) return;
  windowMin = WindowCorner(x1 - 1, y1 - 1);
  windowMax = WindowCorner(x2 - 1, y2 - 1);
  Screen().cursorColumn = x1 - 1;
  Screen().cursorRow = y1 - 1;
}

void SetTextColor(std::uint8_t color) {
  if ((color & ~machine::kForegroundBits) != 0) {
    color = static_cast<std::uint8_t>((color & machine::kForegroundBits) + machine::kBlinkBit);
  }
  textAttr = static_cast<std::uint8_t>((textAttr & machine::kBackgroundBits) + color);
}

void SetTextBackground(std::uint8_t color) { textAttr = machine::WithBackground(textAttr, color); }

void LowVideo() { textAttr = static_cast<std::uint8_t>(textAttr & ~machine::kIntensityBit); }
void HighVideo() { textAttr = static_cast<std::uint8_t>(textAttr | machine::kIntensityBit); }
void NormVideo() { textAttr = normAttr; }

void DeleteLine() {
  if (const auto rows = RowsFromCursor()) ScrollUp(Screen(), *rows, textAttr);
}

void InsertLine() {
  if (const auto rows = RowsFromCursor()) ScrollDown(Screen(), *rows, textAttr);
}

}  // namespace crt
