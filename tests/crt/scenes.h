#pragma once
// The window test's and the scroll test's windows as sequences of facility operations, run on
// the in-memory screen by the unit tests and on a real terminal by the end-to-end driver, and
// the screens that they must leave.
#include <string>
#include <string_view>
#include <vector>

namespace crt::testing {

// One write statement of text to StdOut.
using TextWriter = void (*)(std::string_view text);

// On a whole 80 x 25 screen in the start-up colours.
void WindowScene(TextWriter out);
// `after_line` runs after each of the twenty lines: the driver pauses there.
void ScrollScene(TextWriter out, void (*afterLine)());

// A screen to check, 1-based: a row's characters as code page 437 codes, and a cell's attribute
// byte, -1 where it shows no PC colours.
class ScreenView {
 public:
  virtual ~ScreenView() = default;
  virtual std::string Row(int row) const = 0;
  virtual int Attr(int column, int row) const = 0;
  // A terminal shows only the background of a blank: its foreground and blink do not show, and
  // Attr gives just the background there.
  virtual bool BlanksShowOnlyBackground() const = 0;
};

// Attributes of a row's cells, left to right, as runs: "7x5 32x15" for 5 cells of 7 and then 15
// of 32.
std::string AttrRuns(const std::vector<int>& attrs);

// Expects a row's attributes to be the runs given.
void ExpectAttrs(const ScreenView& screen, int row, std::string_view runs);

// Expectations (GoogleTest) on what the scenes leave.
void ExpectWindowScene(const ScreenView& screen);
void ExpectScrollScene(const ScreenView& screen);

}  // namespace crt::testing
