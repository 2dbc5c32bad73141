#pragma once
// A size in character cells: of the terminal, or of the screen that the console emulates.

namespace crt::console {

struct Size {
  int columns;
  int rows;
};

}  // namespace crt::console
