#pragma once
// A picture of a window as ImageMagick's `import` takes it, read as 8-bit RGB pixels, and the
// colour of one character cell of a terminal's text grid in it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/pc_colours.h"

namespace realterm {

class Screenshot {
 public:
  // From a binary PPM (P6, maximum 255); std::nullopt when the data is not one.
  static std::optional<Screenshot> FromPpm(std::string_view data);

  int Width() const { return width_; }
  int Height() const { return height_; }
  harness::Rgb At(int x, int y) const;

  // Where the terminal's text grid lies: found from a first row that one colour fills from edge
  // to edge, such as a menu's header, in a window of `columns` × `rows` cells. The window's border
  // and padding, which differ from terminal to terminal, are left out. std::nullopt when the top
  // of the window shows no such row.
  struct Grid {
    double left = 0;
    double top = 0;
    double cellWidth = 0;
    double cellHeight = 0;
  };
  std::optional<Grid> GridFromFirstRow(int columns, int rows) const;

  // The colour that most pixels of the middle half of a cell have (1-based, as the program
  // counts): where a glyph covers some of it, its background still wins.
  harness::Rgb CellBackground(const Grid& grid, int column, int row) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;  // RGB, row by row
};

// "#RRGGBB", for messages.
std::string HexColour(harness::Rgb colour);

}  // namespace realterm
