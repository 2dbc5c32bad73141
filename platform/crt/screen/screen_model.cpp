// The model's state: the grid, and the facility's variables, which its interface declares (crt.h)
// and which every operation and both writers act on.
#include "platform/crt/screen/screen_model.h"

#include <algorithm>
#include <cstdint>

#include "platform/crt/crt.h"
#include "platform/machine/screen_size.h"
#include "platform/machine/text_attribute.h"

namespace crt {
namespace {

constexpr std::uint16_t kColorMode = 3;
constexpr std::uint16_t kMonoMode = 7;
constexpr std::uint16_t kTallScreenFlag = 256;

ScreenGrid grid(machine::kDefaultColumns, machine::kDefaultRows);
OutputHooks hooks;

}  // namespace

std::uint8_t textAttr = machine::kLightGreyOnBlack;
std::uint8_t normAttr = machine::kLightGreyOnBlack;
std::uint16_t windowMin = 0;
std::uint16_t windowMax = WindowCorner(machine::kDefaultColumns - 1, machine::kDefaultRows - 1);
std::uint16_t lastMode = kColorMode;
bool checkBreak = true;
bool checkEOF = false;
bool directVideo = true;
bool checkSnow = false;  // the adapter is taken to be an enhanced one

void SetUpScreen(int columns, int rows, bool color) {
  columns = machine::ClampScreenSide(columns);
  rows = machine::ClampScreenSide(rows);
  grid = ScreenGrid(columns, rows);
  // A terminal cannot be asked for the colour under its cursor.
  normAttr = machine::kLightGreyOnBlack;
  textAttr = normAttr;
  windowMin = WindowCorner(0, 0);
  windowMax = WindowCorner(columns - 1, rows - 1);
  lastMode = static_cast<std::uint16_t>((color ? kColorMode : kMonoMode) +
                                        (rows > machine::kDefaultRows ? kTallScreenFlag : 0));
  checkBreak = true;
  checkEOF = false;
  directVideo = true;
  checkSnow = false;
}

ScreenGrid& Screen() { return grid; }

TextLayout WindowLayout() { return TextLayout{WindowRegion(), textAttr}; }

Region WindowRegion() {
  const int left = std::min(windowMin & 0xFF, grid.columns() - 1);
  const int top = std::min(windowMin >> 8, grid.rows() - 1);
  const int right = std::clamp(windowMax & 0xFF, left, grid.columns() - 1);
  const int bottom = std::clamp(windowMax >> 8, top, grid.rows() - 1);
  return Region{left, top, right, bottom};
}

void SetOutputHooks(OutputHooks newHooks) { hooks = newHooks; }
const OutputHooks& Hooks() { return hooks; }

}  // namespace crt
