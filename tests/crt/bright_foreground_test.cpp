// The renderer's 16-colour output replayed through small models of the two ways that terminals
// read bright foregrounds: every attribute after every other shows exactly its foreground and
// background.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/crt/console/renderer.h"
#include "platform/machine/text_attribute.h"
#include "platform/machine/vga_palette.h"

namespace crt::console {
namespace {

constexpr int kDefault = -1;
constexpr int kBright = 8;

// A terminal reduced to what it shows of colours: the ANSI colour of each cell's foreground and
// background, written by the printable bytes of the stream at a column that cursor moves keep.
class ColourModel {
 public:
  // How SGR sets the foreground: xterm's 90-97 are bright whatever bold says; the Linux
  // console's 90-97 set bold and 30-37, and bold brightens 30-37 until SGR 22 or 0.
  enum class Rule { kXterm, kLinuxConsole };
  struct Colours {
    int foreground = kDefault;
    int background = kDefault;
    bool operator==(const Colours&) const = default;
  };

  ColourModel(Rule rule, int columns) : rule_(rule), columns_(columns) {}

  void Feed(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      const char byte = bytes[at];
      if (byte == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
        std::size_t end = at + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
        ASSERT_LT(end, bytes.size()) << "a control sequence cut short";
        Control(bytes.substr(at + 2, end - at - 2), bytes[end]);
        at = end;
      } else if (byte == '\r') {
        column_ = 0;
      } else if (byte == '\b') {
        column_ = std::max(column_ - 1, 0);
      } else if (static_cast<unsigned char>(byte) >= ' ') {
        ASSERT_LT(column_, columns_) << "a write beyond the last column";
        shown_[static_cast<std::size_t>(column_)] = Current();
        column_ = std::min(column_ + 1, columns_ - 1);
      }
    }
  }
  Colours At(int column) const { return shown_[static_cast<std::size_t>(column)]; }

 private:
  Colours Current() const {
    const bool brightByBold = rule_ == Rule::kLinuxConsole && bold_ && foreground_ != kDefault;
    return {brightByBold ? foreground_ | kBright : foreground_, background_};
  }

  void Control(std::string_view parameters, char final) {
    if (final == 'm') return Sgr(parameters);
    const int first = parameters.empty() || parameters[0] == '?' ? 1 : std::stoi(std::string(parameters));
    if (final == 'C') column_ += first;
    if (final == 'D') column_ -= first;
    if (final == 'G') column_ = first - 1;
    if (final == 'H') {
      const std::size_t separator = parameters.find(';');
      column_ = separator == std::string_view::npos ? 0 : std::stoi(std::string(parameters.substr(separator + 1))) - 1;
    }
  }

  void Sgr(std::string_view parameters) {
    std::size_t start = 0;
    while (start <= parameters.size()) {
      std::size_t end = parameters.find(';', start);
      if (end == std::string_view::npos) end = parameters.size();
      const std::string field(parameters.substr(start, end - start));
      Attribute(field.empty() ? 0 : std::stoi(field));
      start = end + 1;
    }
  }

  void Attribute(int value) {
    if (value == 0) {
      foreground_ = background_ = kDefault;
      bold_ = false;
    } else if (value == 1 || value == 22) {
      bold_ = value == 1;
    } else if (value == 5 || value == 25) {
      // blink leaves the colours
    } else if (value >= 30 && value <= 37) {
      foreground_ = value - 30;
    } else if (value >= 90 && value <= 97) {
      foreground_ = rule_ == Rule::kXterm ? value - 90 + kBright : value - 90;
      bold_ = bold_ || rule_ == Rule::kLinuxConsole;
    } else if (value >= 40 && value <= 47) {
      background_ = value - 40;
    } else {
      ADD_FAILURE() << "SGR " << value << " is not a 16-colour attribute";
    }
  }

  Rule rule_;
  int columns_;
  int column_ = 0;
  int foreground_ = kDefault;
  int background_ = kDefault;
  bool bold_ = false;
  std::array<Colours, 2> shown_{};
};

struct RuleCase {
  const char* name;
  BrightForeground bright;
  ColourModel::Rule rule;
};
constexpr RuleCase kRules[] = {
    {"xterm", BrightForeground::kAixterm, ColourModel::Rule::kXterm},
    {"Linux console", BrightForeground::kBold, ColourModel::Rule::kLinuxConsole},
};

ColourModel::Colours Intended(int attr) {
  return {machine::AnsiColorOfPc(attr & machine::kForegroundBits), machine::AnsiColorOfPc(machine::BackgroundOf(attr))};
}

// Two cells, each update giving them the next pair of attributes: every attribute, the blink bit
// included, is drawn after every other in both orders, from whatever the pen was left in.
TEST(BrightForeground, EveryColourChangeShowsTheIntendedColours) {
  constexpr int kColumns = 2;
  for (const RuleCase& rule : kRules) {
    RenderOptions options;
    options.depth = ColorDepth::k16;
    options.bright = rule.bright;
    Renderer renderer(options, {kColumns, 1});
    ColourModel terminal(rule.rule, kColumns);
    ScreenGrid grid(kColumns, 1);
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        grid.Set(0, 0, Cell{'x', static_cast<std::uint8_t>(first)});
        grid.Set(1, 0, Cell{'x', static_cast<std::uint8_t>(second)});
        std::string bytes;
        renderer.Render(grid, bytes);
        terminal.Feed(bytes);
        ASSERT_EQ(terminal.At(0), Intended(first)) << rule.name << ": " << first << " then " << second;
        ASSERT_EQ(terminal.At(1), Intended(second)) << rule.name << ": " << first << " then " << second;
      }
    }
  }
}

}  // namespace
}  // namespace crt::console
