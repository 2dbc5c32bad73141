/*
 * Measures a colour against the whole fixed part of xterm's palette, one index at a time, and
 * keeps the closest.
 */
#include "platform/crt/console/palette.h"

#include <limits>

namespace crt::console {

int NearestXtermColor(Rgb color) {
  int best = machine::kFirstXtermCubeColor;
  int bestDistance = std::numeric_limits<int>::max();
  for (int index = machine::kFirstXtermCubeColor; index <= machine::kLastXtermColor; ++index) {
    const int distance = machine::ColorDistance(color, machine::XtermColorRgb(index));
    // On a tie the lower index stays, so a cube colour wins over an equally near grey.
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace crt::console
