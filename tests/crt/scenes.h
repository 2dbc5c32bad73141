#pragma once
// The screens that the window test's and the scroll test's windows must leave, on a whole 80 x 25
// screen in the start-up colours: checked on the in-memory screen by the unit tests and on a real
// terminal through the end-to-end driver, which both run the program's own tests.
#include <string>
#include <string_view>
#include <vector>

namespace crt::testing {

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
