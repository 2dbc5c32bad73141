/*
 * Turns the bytes of a binary PPM into pixels, then measures a terminal's text grid in them and
 * samples the colour of single cells. FromPpm makes the picture; GridFromFirstRow finds the grid
 * by following one colour outwards from a point in the top row, and CellBackground needs that grid
 * to turn a cell into pixels. Everything reads through At, whose coordinates must lie inside the
 * picture.
 */
#include "tests/realterm/screenshot.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <tuple>

namespace realterm {

std::optional<Screenshot> Screenshot::FromPpm(std::string_view data) {
  // The first 64 bytes are enough for the four header fields, so the pixels are not copied into
  // the stream. A comment line among the fields fails the number parsing and gives std::nullopt.
  std::istringstream header{std::string(data.substr(0, 64))};
  std::string magic;
  int width = 0;
  int height = 0;
  int maximum = 0;
  if (!(header >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255 || width <= 0 ||
      height <= 0) {
    return std::nullopt;
  }
  const auto start = static_cast<std::size_t>(header.tellg()) + 1;  // one blank after the maximum
  const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  if (data.size() < start + size) return std::nullopt;
  Screenshot out;
  out.width_ = width;
  out.height_ = height;
  out.pixels_.assign(data.begin() + static_cast<std::ptrdiff_t>(start),
                     data.begin() + static_cast<std::ptrdiff_t>(start + size));
  return out;
}

harness::Rgb Screenshot::At(int x, int y) const {
  const std::size_t at =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3;
  return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
}

std::optional<Screenshot::Grid> Screenshot::GridFromFirstRow(int columns, int rows) const {
  // Points inside the first row whatever the border: half a cell down, a few cells in from each
  // side, where a header has no text.
  const int x = width_ * 4 / columns;
  // With 720 × 400 pixels and 80 × 25 cells, x is 36 and y is 8, and the scan to the right starts
  // at 702.
  const int y = height_ / (rows * 2);
  const harness::Rgb fill = At(x, y);
  int left = x;
  while (left > 0 && At(left - 1, y) == fill) --left;
  int right = width_ * (columns - 2) / columns;
  if (At(right, y) != fill) return std::nullopt;
  while (right + 1 < width_ && At(right + 1, y) == fill) ++right;
  int top = y;
  while (top > 0 && At(x, top - 1) == fill) --top;
  int bottom = y;
  while (bottom + 1 < height_ && At(x, bottom + 1) == fill) ++bottom;
  const double cellWidth = static_cast<double>(right - left + 1) / columns;
  // The row must span the window but for a border, and be a row high.
  if (right - left + 1 < width_ * 9 / 10 || bottom - top + 1 > height_ / rows + 2) {
    return std::nullopt;
  }
  return Grid{static_cast<double>(left), static_cast<double>(top), cellWidth, static_cast<double>(bottom - top + 1)};
}

harness::Rgb Screenshot::CellBackground(const Grid& grid, int column, int row) const {
  // Cells count from 1: with cells 9 × 16 at the origin, cell (1, 1) is sampled over x 2 to 6 and
  // y 4 to 12, both ends included.
  const int left = static_cast<int>(grid.left + (column - 0.75) * grid.cellWidth);
  const int right = static_cast<int>(grid.left + (column - 0.25) * grid.cellWidth);
  const int top = static_cast<int>(grid.top + (row - 0.75) * grid.cellHeight);
  const int bottom = static_cast<int>(grid.top + (row - 0.25) * grid.cellHeight);
  std::map<std::tuple<int, int, int>, int> counts;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const harness::Rgb pixel = At(x, y);
      ++counts[{pixel.red, pixel.green, pixel.blue}];
    }
  }
  // On a tie the first colour in map order wins, by red, then green, then blue.
  auto best = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    if (it->second > best->second) best = it;
  }
  const auto [red, green, blue] = best->first;
  return {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue)};
}

std::string HexColour(harness::Rgb colour) {
  // Seven characters and the terminating null.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.red, colour.green, colour.blue);
  return text;
}

}  // namespace realterm
