#pragma once
// The yardstick below every real encoder: one byte per changed glyph (a run of changed blanks in
// one colour at most what erasing it costs), the cheapest cursor move to each run of changed
// cells and the smallest colour change before each cell whose colours differ from the last one
// written. It sends nothing; it only counts.
#include "platform/crt/console/pen.h"
#include "platform/crt/console/settings.h"
#include "platform/crt/screen/screen_grid.h"

namespace bench {

class IdealEncoder {
 public:
  IdealEncoder(crt::console::ColorDepth depth, int columns, int rows);

  // The bytes that bring a terminal from the last frame (at first: blanks in light grey on
  // black) to this one, the cursor included.
  long Bytes(const crt::ScreenGrid& frame);

 private:
  int MoveCost(int column, int row) const;

  crt::console::PenTable pens_;
  crt::ScreenGrid shown_;
  crt::console::Pen pen_ = crt::console::kResetPen;
  int column_ = 0;
  int row_ = 0;
};

}  // namespace bench
