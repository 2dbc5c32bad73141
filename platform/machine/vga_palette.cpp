#include "platform/machine/vga_palette.h"

#include <limits>

namespace machine {
namespace {

constexpr int kBrightBit = 8;
// Both ways: PC 1 blue is ANSI 4, PC 4 red is ANSI 1, PC 3 cyan is ANSI 6, PC 6 brown is ANSI 3.
constexpr std::array<int, 8> kSwapOfBlueAndRed = {0, 4, 2, 6, 1, 5, 3, 7};

// The cube's six levels per channel, and its ramp of greys from 8 in steps of 10.
constexpr std::array<std::uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kCubeSide = 6;
constexpr int kFirstGrey = 232;
constexpr int kGreyStart = 8;
constexpr int kGreyStep = 10;

}  // namespace

// Four colours a row, as the PC numbers them.
// clang-format off
const std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// clang-format on

int AnsiColorOfPc(int pcColor) {
  return kSwapOfBlueAndRed[static_cast<std::size_t>(pcColor & 7)] + (pcColor & kBrightBit);
}

int PcColorOfAnsi(int ansiColor) { return AnsiColorOfPc(ansiColor); }

Rgb XtermColorRgb(int index) {
  if (index >= kFirstGrey) {
    const auto level = static_cast<std::uint8_t>(kGreyStart + kGreyStep * (index - kFirstGrey));
    return {level, level, level};
  }
  const int cube = index - kFirstXtermCubeColor;
  return {kCubeLevels[static_cast<std::size_t>(cube / (kCubeSide * kCubeSide))],
          kCubeLevels[static_cast<std::size_t>(cube / kCubeSide % kCubeSide)],
          kCubeLevels[static_cast<std::size_t>(cube % kCubeSide)]};
}

int ColorDistance(Rgb a, Rgb b) {
  const int dr = a.red - b.red;
  const int dg = a.green - b.green;
  const int db = a.blue - b.blue;
  return dr * dr + dg * dg + db * db;
}

int NearestPcColor(Rgb color, int count) {
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (int pc = 0; pc < count; ++pc) {
    const int distance = ColorDistance(color, kVgaPalette[static_cast<std::size_t>(pc)]);
    if (distance < bestDistance) {
      best = pc;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace machine
