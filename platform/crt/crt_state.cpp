// The facility's variables and its screen.
#include <algorithm>
#include <cstdint>

#include "platform/crt/crt.h"
#include "platform/crt/screen/screen_model.h"

namespace crt {
namespace {

constexpr std::uint8_t kLightGreyOnBlack = 7;
constexpr std::uint16_t kColorMode = 3;
constexpr std::uint16_t kMonoMode = 7;
constexpr std::uint16_t kTallScreenFlag = 256;
constexpr int kStandardColumns = 80;
constexpr int kStandardRows = 25;

// Fills both hooks from the start, so they hold a callable function before SetOutputHooks runs.
void Nothing() {}

ScreenGrid grid(kStandardColumns, kStandardRows);
OutputHooks hooks{Nothing, Nothing};

}  // namespace

std::uint8_t textAttr = kLightGreyOnBlack;
std::uint8_t normAttr = kLightGreyOnBlack;
// Window corners are zero-based, column in the low byte and row in the high byte: column 79, row
// 24 is 0x184F.
std::uint16_t windowMin = 0;
std::uint16_t windowMax = WindowCorner(kStandardColumns - 1, kStandardRows - 1);
std::uint16_t lastMode = kColorMode;
bool checkBreak = true;
bool checkEOF = false;
bool directVideo = true;
bool checkSnow = false;  // the adapter is taken to be an enhanced one

void SetUpScreen(int columns, int rows, bool color) {
  // At least one column and row, or the corners below and the bounds in WindowRegion would go
  // negative.
  columns = std::clamp(columns, 1, kMaxScreenSide);
  rows = std::clamp(rows, 1, kMaxScreenSide);
  // Assigned in place: references from Screen() stay valid but see the new grid.
  grid = ScreenGrid(columns, rows);
  // A terminal cannot be asked for the colour under its cursor.
  normAttr = kLightGreyOnBlack;
  textAttr = normAttr;
  windowMin = WindowCorner(0, 0);
  windowMax = WindowCorner(columns - 1, rows - 1);
  // 50 rows in colour give 3 + 256 = 259; 25 rows in mono give 7.
  lastMode = static_cast<std::uint16_t>((color ? kColorMode : kMonoMode) +
                                        (rows > kStandardRows ? kTallScreenFlag : 0));
  checkBreak = true;
  checkEOF = false;
  directVideo = true;
  checkSnow = false;
}

ScreenGrid& Screen() { return grid; }

Region WindowRegion() {
  const int left = std::min(windowMin & 0xFF, grid.columns() - 1);
  const int top = std::min(windowMin >> 8, grid.rows() - 1);
  // Bounded below by left, so the region is never empty: on 80 columns, corner columns 90 and 10
  // both become 79.
  const int right = std::clamp(windowMax & 0xFF, left, grid.columns() - 1);
  const int bottom = std::clamp(windowMax >> 8, top, grid.rows() - 1);
  return Region{left, top, right, bottom};
}

void SetOutputHooks(OutputHooks newHooks) { hooks = newHooks; }
const OutputHooks& Hooks() { return hooks; }

}  // namespace crt
