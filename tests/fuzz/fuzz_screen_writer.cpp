// Arbitrary bytes as a stream of screen operations on a small screen: windows with any corners,
// cursor moves, colours, clearing, line insertion and deletion, and text through both writers.
// Checks that the window stays on the screen, that the cursor stays where each operation
// promises, and that what acts inside the window changes nothing outside it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/crt/crt.h"
#include "platform/crt/screen/screen_channels.h"
#include "platform/crt/screen/screen_model.h"

namespace {

using crt::Cell;
using crt::Region;
using crt::Screen;

// Hands out the fuzz input front to back. position_ never passes size_, so an exhausted input
// yields zero bytes and empty texts instead of reading past the end, and an operation cut short
// still gets all its operands.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return position_ == size_; }
  std::uint8_t Byte() { return empty() ? 0 : data_[position_++]; }
  // The view points into the fuzzer's buffer and is shorter than asked when fewer bytes remain:
  // asked for 10 with 3 left, it returns those 3 and the input is then empty.
  std::string_view Text(std::size_t length) {
    const std::size_t available = std::min(length, size_ - position_);
    const std::string_view text(reinterpret_cast<const char*>(data_ + position_), available);
    position_ += available;
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// Aborts so that the fuzzer counts a broken rule as a crash and keeps the input; what names the
// rule that should have held.
void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Both edges belong to the region, so a region with left equal to right is one column wide.
bool Holds(const Region& region, int column, int row) {
  return column >= region.left && column <= region.right && row >= region.top && row <= region.bottom;
}

bool CursorIn(const Region& region) { return Holds(region, Screen().cursorColumn, Screen().cursorRow); }

// The cells outside a region, to compare before and after an operation that acts inside it.
std::vector<Cell> Outside(const Region& region) {
  // Cells are gathered row by row, so two results compare cell for cell only when they are taken
  // with the same region on a screen of the same size.
  std::vector<Cell> cells;
  const crt::ScreenGrid& grid = Screen();
  for (int row = 0; row < grid.rows(); ++row) {
    for (int column = 0; column < grid.columns(); ++column) {
      if (!Holds(region, column, row)) cells.push_back(grid.at(column, row));
    }
  }
  return cells;
}

void CheckWindowOnScreen() {
  const crt::ScreenGrid& grid = Screen();
  // Each corner packs its zero-based column in the low byte and its row in the high byte: 0x0302
  // is column 2, row 3.
  const int left = crt::windowMin & 0xFF;
  const int top = crt::windowMin >> 8;
  const int right = crt::windowMax & 0xFF;
  const int bottom = crt::windowMax >> 8;
  Require(left <= right && right < grid.columns(), "window columns on the screen");
  Require(top <= bottom && bottom < grid.rows(), "window rows on the screen");
  Require(grid.cursorColumn >= 0 && grid.cursorColumn < grid.columns(), "cursor column");
  Require(grid.cursorRow >= 0 && grid.cursorRow < grid.rows(), "cursor row");
}

// Corners up to two beyond the screen, so that rejected windows come up often.
std::uint8_t Corner(Input& input, int side) { return static_cast<std::uint8_t>(input.Byte() % (side + 3)); }

// Runs one operation and checks its promises. It takes at least one byte from a non-empty input,
// which is what ends the caller's loop. grid must be the grid that Screen() returns, since the
// helpers read that one.
void Step(Input& input, crt::ScreenGrid& grid, rt::ChannelDriver& stdOut, rt::ChannelDriver& console) {
  constexpr std::size_t kLongestText = 40;
  // The window, the cursor's place and the outside cells are taken before the operation, because
  // the checks compare against the state it started from.
  const Region window = crt::WindowRegion();
  const bool cursorInside = CursorIn(window);
  const std::vector<Cell> outside = Outside(window);
  bool staysInside = false;  // the operation must leave the cells outside the window alone
  switch (input.Byte() % 12) {
    case 0: {
      // Separate declarations fix the order in which the bytes are read; as call arguments their
      // order would be unspecified, and an input could replay differently under another compiler.
      const std::uint8_t x1 = Corner(input, grid.columns()), y1 = Corner(input, grid.rows());
      const std::uint8_t x2 = Corner(input, grid.columns()), y2 = Corner(input, grid.rows());
      crt::SetWindow(x1, y1, x2, y2);
      // Corners count from 1 and the cursor from 0: on a 12 by 8 screen, 3,2,5,4 is taken and puts
      // the cursor at column 2, row 1, while 5,2,3,4 is rejected because its left edge lies past
      // its right.
      const bool taken = x1 >= 1 && x1 <= x2 && x2 <= grid.columns() && y1 >= 1 && y1 <= y2 && y2 <= grid.rows();
      if (taken) {
        Require(grid.cursorColumn == x1 - 1 && grid.cursorRow == y1 - 1, "window's 1,1");
      } else {
        Require(crt::WindowRegion().left == window.left && crt::WindowRegion().top == window.top &&
                    crt::WindowRegion().right == window.right && crt::WindowRegion().bottom == window.bottom,
                "a rejected window changes nothing");
      }
      break;
    }
    case 1: {
      const int column = grid.cursorColumn, row = grid.cursorRow;
      const std::uint8_t x = input.Byte() % 12, y = input.Byte() % 12;
      crt::MoveCursor(x, y);
      // The cursor may already be outside the window, and an ignored move leaves it there, so only
      // a cursor that has moved must be inside.
      const bool moved = grid.cursorColumn != column || grid.cursorRow != row;
      if (moved) Require(CursorIn(window), "a move stays inside the window");
      if (x == 0 || y == 0) Require(!moved, "a move to 0 is ignored");
      break;
    }
    case 2:
      crt::SetTextColor(input.Byte());
      break;
    case 3:
      crt::SetTextBackground(input.Byte());
      break;
    case 4:
      crt::ClearWindow();
      Require(grid.cursorColumn == window.left && grid.cursorRow == window.top, "clear homes");
      staysInside = true;
      break;
    case 5:
      crt::ClearToLineEnd();
      // Clearing starts at the cursor, so the outside cells are promised to stay only if the
      // cursor began inside the window.
      staysInside = cursorInside;
      break;
    case 6:
      crt::InsertLine();
      staysInside = true;
      break;
    case 7:
      crt::DeleteLine();
      staysInside = true;
      break;
    case 8:
      // The length byte comes first and gives 0 to 39 characters, fewer if the input runs out.
      stdOut.Write(input.Text(input.Byte() % kLongestText));
      if (cursorInside) Require(CursorIn(window), "the screen writer keeps to the window");
      staysInside = cursorInside;
      break;
    case 9:
      // This writer is not held to the window, so only the general check below applies; it is also
      // why later steps cannot assume a cursor inside the window.
      console.Write(input.Text(input.Byte() % kLongestText));
      break;
    case 10:
      (input.Byte() % 2 == 0) ? crt::LowVideo() : crt::HighVideo();
      break;
    default:
      crt::NormVideo();
      break;
  }
  // Uses the window from before the operation, so both lists cover the same cells.
  if (staysInside) Require(Outside(window) == outside, "nothing changes outside the window");
  CheckWindowOnScreen();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  // Sizes run from 1 by 1, which an empty input also gives, to 12 by 8; a first byte of 25 makes 2
  // columns.
  const int columns = 1 + input.Byte() % 12;
  const int rows = 1 + input.Byte() % 8;
  crt::SetUpScreen(columns, rows, true);
  crt::ScreenGrid& grid = Screen();
  int result = 0;
  const std::unique_ptr<rt::ChannelDriver> stdOut = crt::ScreenChannelOpener().Open(rt::ChannelMode::kOutput, result);
  const std::unique_ptr<rt::ChannelDriver> console = crt::ConsoleDeviceOpener().Open(rt::ChannelMode::kOutput, result);
  // Step dereferences both writers without a check of its own.
  Require(stdOut != nullptr && console != nullptr, "both writers open");
  while (!input.empty()) Step(input, grid, *stdOut, *console);
  return 0;
}
