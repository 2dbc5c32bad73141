#pragma once
// The PC's 16 text colours as a terminal is told them, in each colour depth.
#include <array>
#include <cstdint>

namespace crt::console {

struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

// The VGA text palette, by PC colour number (6 is brown #AA5500, not dark yellow).
extern const std::array<Rgb, 16> kVgaPalette;

// The ANSI colour number (0-15: 0-7 normal, 8-15 bright) that stands for a PC colour. The PC
// counts blue, green, red from bit 0 up; ANSI counts red, green, blue.
int AnsiColor(int pcColor);

// The xterm 256-colour index (16-255: the 6x6x6 cube and the grey ramp, whose colours every such
// terminal agrees on) nearest to the colour.
int NearestXtermColor(Rgb color);

}  // namespace crt::console
