#include "platform/dos/system/child_console.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "platform/crt/crt.h"
#include "platform/machine/text_attribute.h"

namespace dos::system {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kBell = '\a';
constexpr char kTab = '\t';
constexpr int kTabWidth = 8;
constexpr char kControlIntroducer = '[';
constexpr char kStringIntroducer = ']';
constexpr char kPrivateMarker = '?';
constexpr char kSaveCursor = '7';
constexpr char kRestoreCursor = '8';

// The terminal's colour numbers (black, red, green, yellow, blue, magenta, cyan, white) as the
// PC's (black, blue, green, cyan, red, magenta, brown, light grey).
constexpr std::array<std::uint8_t, 8> kPcColour = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint8_t kUnderlineColour = 1;  // as a colour screen shows the underline attribute

// Graphic renditions.
enum : int {
  kReset = 0,
  kBold = 1,
  kUnderline = 4,
  kBlinking = 5,
  kReverse = 7,
  kConcealed = 8,
  kFirstForeground = 30,
  kExtendedForeground = 38,
  kDefaultForeground = 39,
  kFirstBackground = 40,
  kExtendedBackground = 48,
  kDefaultBackground = 49,
  kIndexedColour = 5,
  kDirectColour = 2,
};
constexpr int kCursorReport = 6;

std::uint8_t WindowColumns() { return static_cast<std::uint8_t>((crt::windowMax & 0xFF) - (crt::windowMin & 0xFF) + 1); }
std::uint8_t WindowRows() { return static_cast<std::uint8_t>((crt::windowMax >> 8) - (crt::windowMin >> 8) + 1); }

std::uint8_t Clamp(int value, std::uint8_t last) { return static_cast<std::uint8_t>(std::clamp(value, 1, int{last})); }

bool IsIntermediate(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace

ChildConsole::ChildConsole(std::function<void(std::string_view)> showText)
    : showText_(std::move(showText)), attributeBefore_(crt::textAttr) {
  TakeNormalAttribute();
}

ChildConsole::~ChildConsole() { crt::textAttr = attributeBefore_; }

void ChildConsole::TakeNormalAttribute() {
  foreground_ = static_cast<std::uint8_t>(machine::ForegroundColorOf(crt::normAttr));
  background_ = static_cast<std::uint8_t>(machine::BackgroundOf(crt::normAttr));
  bold_ = (crt::normAttr & machine::kIntensityBit) != 0;
  blink_ = (crt::normAttr & machine::kBlinkBit) != 0;
}

std::string ChildConsole::Show(std::string_view text) {
  for (const char c : text) {
    switch (state_) {
      case State::kText:
        if (c == kEscape) {
          Flush();
          state_ = State::kEscape;
        } else if (c == kTab) {
          Flush();
          Tab();
        } else {
          run_ += c;
        }
        break;
      case State::kEscape:
        if (c == kControlIntroducer) {
          parameters_.clear();
          privateMarker_ = false;
          state_ = State::kControl;
        } else if (c == kStringIntroducer) {
          state_ = State::kControlString;
        } else if (IsIntermediate(c)) {
          state_ = State::kEscapeIntermediate;
        } else {
          if (c == kSaveCursor) Control('s');
          if (c == kRestoreCursor) Control('u');
          state_ = State::kText;
        }
        break;
      case State::kEscapeIntermediate:
        if (!IsIntermediate(c)) state_ = State::kText;
        break;
      case State::kControl:
        if (c == kPrivateMarker && parameters_.empty()) {
          privateMarker_ = true;
        } else if (IsFinal(c)) {
          Control(c);
          state_ = State::kText;
        } else {
          parameters_ += c;
        }
        break;
      case State::kControlString:
        // Ended by the bell or by the string terminator, whose escape starts a sequence of its own.
        if (c == kBell) state_ = State::kText;
        if (c == kEscape) state_ = State::kEscape;
        break;
    }
  }
  Flush();
  return std::exchange(answer_, {});
}

void ChildConsole::Flush() {
  if (run_.empty()) return;
  showText_(run_);
  run_.clear();
}

void ChildConsole::Tab() {
  const int column = crt::CursorColumn();
  const int next = std::min((column - 1) / kTabWidth * kTabWidth + kTabWidth + 1, int{WindowColumns()});
  if (next > column) showText_(std::string(static_cast<std::size_t>(next - column), ' '));
}

int ChildConsole::Parameter(std::size_t index, int byDefault) const {
  return index < values_.size() && values_[index] > 0 ? values_[index] : byDefault;
}

void ChildConsole::Control(char final) {
  values_.clear();
  std::string_view rest = parameters_;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find(';'), rest.size());
    int value = 0;
    std::from_chars(rest.data(), rest.data() + end, value);
    values_.push_back(value);
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  if (privateMarker_) return;  // modes of the terminal's own, such as its line wrap: always on here
  const int column = crt::CursorColumn();
  const int row = crt::CursorRow();
  const std::uint8_t columns = WindowColumns();
  const std::uint8_t rows = WindowRows();
  switch (final) {
    case 'H':
    case 'f': crt::MoveCursor(Clamp(Parameter(1, 1), columns), Clamp(Parameter(0, 1), rows)); break;
    case 'A': crt::MoveCursor(static_cast<std::uint8_t>(column), Clamp(row - Parameter(0, 1), rows)); break;
    case 'B': crt::MoveCursor(static_cast<std::uint8_t>(column), Clamp(row + Parameter(0, 1), rows)); break;
    case 'C': crt::MoveCursor(Clamp(column + Parameter(0, 1), columns), static_cast<std::uint8_t>(row)); break;
    case 'D': crt::MoveCursor(Clamp(column - Parameter(0, 1), columns), static_cast<std::uint8_t>(row)); break;
    case 'L':
      for (int n = std::min(Parameter(0, 1), int{rows}); n > 0; --n) crt::InsertLine();
      break;
    case 'M':
      for (int n = std::min(Parameter(0, 1), int{rows}); n > 0; --n) crt::DeleteLine();
      break;
    case 'J': EraseInDisplay(values_.empty() ? 0 : values_[0]); break;
    case 'K': EraseInLine(values_.empty() ? 0 : values_[0]); break;
    case 'm': SelectGraphicRendition(); break;
    case 's':
      savedColumn_ = static_cast<std::uint8_t>(column);
      savedRow_ = static_cast<std::uint8_t>(row);
      break;
    case 'u': crt::MoveCursor(Clamp(savedColumn_, columns), Clamp(savedRow_, rows)); break;
    case 'n':
      if (Parameter(0, 0) == kCursorReport) {
        answer_ += std::string(1, kEscape) + kControlIntroducer + std::to_string(row) + ';' + std::to_string(column) + 'R';
      }
      break;
    default: break;
  }
}

// 0 from the cursor to the end, 1 from the start to the cursor, 2 all of it (the cursor then at
// the start, as the old console driver left it).
void ChildConsole::EraseInDisplay(int mode) {
  if (mode == 2) {
    crt::ClearWindow();
    return;
  }
  const auto column = static_cast<std::uint8_t>(crt::CursorColumn());
  const auto row = static_cast<std::uint8_t>(crt::CursorRow());
  const int first = mode == 0 ? row + 1 : 1;
  const int last = mode == 0 ? WindowRows() : row - 1;
  for (int r = first; r <= last; ++r) {
    crt::MoveCursor(1, static_cast<std::uint8_t>(r));
    crt::ClearToLineEnd();
  }
  crt::MoveCursor(column, row);
  EraseInLine(mode);
}

void ChildConsole::EraseInLine(int mode) {
  const auto column = static_cast<std::uint8_t>(crt::CursorColumn());
  const auto row = static_cast<std::uint8_t>(crt::CursorRow());
  if (mode == 0) {
    crt::ClearToLineEnd();
    return;
  }
  crt::MoveCursor(1, row);
  if (mode == 2 || column == WindowColumns()) {
    crt::ClearToLineEnd();  // blanks through the last column without wrapping to the next line
  } else {
    showText_(std::string(column, ' '));
  }
  crt::MoveCursor(column, row);
}

void ChildConsole::SelectGraphicRendition() {
  if (values_.empty()) values_.push_back(kReset);
  for (std::size_t i = 0; i < values_.size(); ++i) {
    const int value = values_[i];
    if (value == kReset) {
      TakeNormalAttribute();
      reverse_ = concealed_ = underline_ = false;
    } else if (value == kBold) {
      bold_ = true;
    } else if (value == kUnderline) {
      underline_ = true;
    } else if (value == kBlinking) {
      blink_ = true;
    } else if (value == kReverse) {
      reverse_ = true;
    } else if (value == kConcealed) {
      concealed_ = true;
    } else if (value >= kFirstForeground && value < kFirstForeground + 8) {
      foreground_ = kPcColour[static_cast<std::size_t>(value - kFirstForeground)];
      underline_ = false;
    } else if (value >= kFirstBackground && value < kFirstBackground + 8) {
      background_ = kPcColour[static_cast<std::size_t>(value - kFirstBackground)];
    } else if (value == kDefaultForeground) {
      foreground_ = static_cast<std::uint8_t>(machine::ForegroundColorOf(crt::normAttr));
    } else if (value == kDefaultBackground) {
      background_ = static_cast<std::uint8_t>(machine::BackgroundOf(crt::normAttr));
    } else if (value == kExtendedForeground || value == kExtendedBackground) {
      // Colours that the PC does not have: their numbers are passed over, not read as renditions.
      const int kind = i + 1 < values_.size() ? values_[i + 1] : 0;
      i += kind == kIndexedColour ? 2 : kind == kDirectColour ? 4 : 1;
    }
  }
  ApplyAttribute();
}

void ChildConsole::ApplyAttribute() {
  std::uint8_t foreground = underline_ ? kUnderlineColour : foreground_;
  std::uint8_t background = background_;
  if (reverse_) std::swap(foreground, background);
  if (concealed_) foreground = background;
  crt::textAttr = static_cast<std::uint8_t>(foreground | (bold_ ? machine::kIntensityBit : 0) |
                                            background << machine::kBackgroundShift |
                                            (blink_ ? machine::kBlinkBit : 0));
}

}  // namespace dos::system
