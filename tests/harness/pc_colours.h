#pragma once
// The 16 PC text colours as a terminal shows them, and the way back from what a terminal was told
// to the PC colour number.
#include <array>
#include <cstdint>

namespace harness {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// The VGA text palette, indexed by PC colour number (0 black … 6 brown #AA5500 … 15 white).
extern const std::array<Rgb, 16> kVgaPalette;

// The PC colour whose VGA colour is exactly this one, or -1.
int PcColourFromRgb(Rgb colour);

// The PC colour that an xterm palette index shows: 0-15 are the ANSI colours in ANSI order
// (1 red is PC 4, 3 yellow-brown is PC 6, 4 blue is PC 1, …); 16-255 give the VGA colour nearest
// to the xterm colour of that index.
int PcColourFromXtermIndex(int index);

// The colour of an xterm palette index: the VGA colours in ANSI order for 0-15, then the 6×6×6
// cube and the grey ramp.
Rgb XtermIndexRgb(int index);

}  // namespace harness
