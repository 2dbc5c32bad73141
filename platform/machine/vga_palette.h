#pragma once
// The PC's 16 text colours as the VGA shows them, the colours that a terminal's 256 colour numbers
// stand for, and the nearest PC colour to any of them: the table that both directions share, the
// screen telling a terminal the PC's colours and a child's terminal colours shown on the PC.
#include <array>
#include <cstdint>

namespace machine {

struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

// The VGA text palette, by PC colour number (6 is brown #AA5500, not dark yellow).
extern const std::array<Rgb, 16> kVgaPalette;

// How many colours each half of the attribute byte can hold: a foreground all 16, a background
// the first 8 (its fourth bit is the blink bit).
inline constexpr int kForegroundColorCount = 16;
inline constexpr int kBackgroundColorCount = 8;

// The ANSI colour number (0-15: 0-7 normal, 8-15 bright) of a PC colour, and the PC colour of an
// ANSI number. The PC counts blue, green, red from bit 0 up, ANSI red, green, blue: the same
// swap of blue and red in either direction.
int AnsiColorOfPc(int pcColor);
int PcColorOfAnsi(int ansiColor);

// The first and last colour numbers of a 256-colour terminal whose colours every such terminal
// agrees on: the 6x6x6 cube from 16, then a ramp of 24 greys up to 255. Below 16 are the ANSI
// colours, which each terminal shows its own way.
inline constexpr int kFirstXtermCubeColor = 16;
inline constexpr int kLastXtermColor = 255;
// The colour of such a number, from kFirstXtermCubeColor to kLastXtermColor.
Rgb XtermColorRgb(int index);

// How far apart two colours are: the sum of the squared differences of their three parts.
int ColorDistance(Rgb a, Rgb b);

// The PC colour among the first `count` (kForegroundColorCount or kBackgroundColorCount) nearest
// to the colour by ColorDistance; of two as near, the lower number.
int NearestPcColor(Rgb color, int count);

}  // namespace machine
