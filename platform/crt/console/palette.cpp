#include "platform/crt/console/palette.h"

#include <limits>

namespace crt::console {
namespace {

constexpr int kBrightBit = 8;
constexpr std::array<int, 8> kAnsiOfPcBase = {0, 4, 2, 6, 1, 5, 3, 7};

// The xterm colour cube's six levels per channel, and its ramp of 24 greys from 8 in steps of 10.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kCubeStart = 16;
constexpr int kCubeSide = 6;
constexpr int kGreyStart = 232;
constexpr int kGreyCount = 24;
constexpr int kGreyFirst = 8;
constexpr int kGreyStep = 10;

int SquaredDistance(Rgb a, int red, int green, int blue) {
  const int dr = a.red - red;
  const int dg = a.green - green;
  const int db = a.blue - blue;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

// clang-format off
const std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// clang-format on

int AnsiColor(int pcColor) {
  return kAnsiOfPcBase[static_cast<std::size_t>(pcColor & 7)] + (pcColor & kBrightBit);
}

int NearestXtermColor(Rgb color) {
  int best = kCubeStart;
  int bestDistance = std::numeric_limits<int>::max();
  const auto consider = [&](int index, int red, int green, int blue) {
    const int distance = SquaredDistance(color, red, green, blue);
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  };
  for (int r = 0; r < kCubeSide; ++r) {
    for (int g = 0; g < kCubeSide; ++g) {
      for (int b = 0; b < kCubeSide; ++b) {
        consider(kCubeStart + (r * kCubeSide + g) * kCubeSide + b, kCubeLevels[r], kCubeLevels[g],
                 kCubeLevels[b]);
      }
    }
  }
  for (int i = 0; i < kGreyCount; ++i) {
    const int level = kGreyFirst + kGreyStep * i;
    consider(kGreyStart + i, level, level, level);
  }
  return best;
}

}  // namespace crt::console
