#pragma once
// The facility's screen model: the one grid that every operation and both writers act on, its
// set-up, and the few calls that leave the grid (the bell, terminal updates), which the set-up
// injects so that the model itself runs without a terminal.
#include <cstdint>

#include "platform/crt/screen/screen_grid.h"
#include "platform/crt/screen/screen_region.h"
#include "platform/crt/screen/teletype.h"

namespace crt {

// A window corner as windowMin and windowMax hold it: low byte column, high byte row, 0-based.
constexpr std::uint16_t WindowCorner(int column, int row) { return static_cast<std::uint16_t>(column | (row << 8)); }

// Sets the model up on a new grid of the given size, each side clamped to the limits, without
// opening a terminal: cursor at the top-left corner, the window the whole screen, normAttr and
// textAttr 7, lastMode 3 (7 without colours) plus 256 above 25 rows, and the flags as at
// start-up. The set-up of the facility calls it; tests call it to get a small screen.
void SetUpScreen(int columns, int rows, bool color);

ScreenGrid& Screen();

// The current window as a region of the grid, clamped to it.
Region WindowRegion();
// What StdOut's screen writer writes with: the current window, in textAttr.
TextLayout WindowLayout();

struct OutputHooks {
  Callback bell;         // code 7 written to either channel
  Callback updateIfDue;  // after each piece of text: keeps long output flowing
};
// Both hooks do nothing until the facility's set-up points them at the console.
void SetOutputHooks(OutputHooks hooks);
const OutputHooks& Hooks();

}  // namespace crt
