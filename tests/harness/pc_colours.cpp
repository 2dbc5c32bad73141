/*
 * Maps RGB values and xterm palette indexes to PC colour numbers by way of one shared VGA table.
 * An exact RGB match scans that table. An xterm index from 16 up is first turned into RGB, then
 * matched to the closest entry, while 0-15 need only a reordering of their bits.
 */
#include "harness/pc_colours.h"

#include <limits>

namespace harness {

// clang-format off
const std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// clang-format on

namespace {

// ANSI orders the three colour bits red, green, blue from the low bit; the PC orders them blue,
// green, red. Bit 3 (bright) is the same in both.
constexpr std::array<int, 16> kPcFromAnsi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The levels of xterm's 6×6×6 colour cube (indexes 16-231).
constexpr std::array<std::uint8_t, 6> kCubeLevels = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
constexpr int kCubeStart = 16;
constexpr int kGreyStart = 232;

int Square(int value) { return value * value; }

int NearestVga(Rgb colour) {
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (int pc = 0; pc < static_cast<int>(kVgaPalette.size()); ++pc) {
    const Rgb& vga = kVgaPalette[static_cast<std::size_t>(pc)];
    // The bytes promote to int, so differences may be negative; the largest sum, 3 * 255 * 255,
    // fits easily.
    const int distance =
        Square(colour.red - vga.red) + Square(colour.green - vga.green) + Square(colour.blue - vga.blue);
    // Strictly less, so a tie keeps the lower PC number. Grey 128 (index 244) gives 7: 42 per
    // channel from 0xAA against 43 from 0x55.
    if (distance < bestDistance) {
      best = pc;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

int PcColourFromRgb(Rgb colour) {
  for (int pc = 0; pc < static_cast<int>(kVgaPalette.size()); ++pc) {
    if (kVgaPalette[static_cast<std::size_t>(pc)] == colour) return pc;
  }
  return -1;
}

Rgb XtermIndexRgb(int index) {
  if (index < kCubeStart) {
    // The mask leaves 0-15 unchanged and keeps a negative index inside the table.
    return kVgaPalette[static_cast<std::size_t>(kPcFromAnsi[static_cast<std::size_t>(index & 15)])];
  }
  if (index < kGreyStart) {
    const int cube = index - kCubeStart;
    // Base-6 digits, red highest: index 208 is cube 192, digits 5, 2, 0, so FF 87 00.
    return {kCubeLevels[static_cast<std::size_t>(cube / 36)], kCubeLevels[static_cast<std::size_t>(cube / 6 % 6)],
            kCubeLevels[static_cast<std::size_t>(cube % 6)]};
  }
  // Runs from 8 at index 232 to 238 at 255.
  const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - kGreyStart));
  return {grey, grey, grey};
}

int PcColourFromXtermIndex(int index) {
  if (index < 0 || index > 255) return -1;
  if (index < kCubeStart) return kPcFromAnsi[static_cast<std::size_t>(index)];
  return NearestVga(XtermIndexRgb(index));
}

}  // namespace harness
