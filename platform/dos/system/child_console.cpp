/*
 * Turns the bytes a child writes into text output and crt cursor, window and attribute calls. Show
 * feeds each byte to the framer: text and controls other than tab gather in run_, while a tab or a
 * finished sequence first flushes run_, so that the crt cursor is up to date when Tab or Act uses
 * it. Act picks the sequences to carry out and Control performs the CSI ones, with positions
 * counted from 1 inside the current window. The framer, rendition and saved cursor persist between
 * calls.
 */
#include "platform/dos/system/child_console.h"

#include <algorithm>
#include <utility>

#include "platform/crt/crt.h"
#include "platform/host/control_sequence.h"

namespace dos::system {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kTab = '\t';
constexpr int kTabWidth = 8;
constexpr char kControlIntroducer = '[';
constexpr char kSaveCursor = '7';
constexpr char kRestoreCursor = '8';
constexpr int kCursorReport = 6;

// The window's corners are packed with the column in the low byte and the row in the high byte.
// Corners 0x0000 and 0x184F give 0x4F - 0 + 1 = 80 columns and 0x18 - 0 + 1 = 25 rows.
std::uint8_t WindowColumns() {
  return static_cast<std::uint8_t>((crt::windowMax & 0xFF) - (crt::windowMin & 0xFF) + 1);
}
std::uint8_t WindowRows() { return static_cast<std::uint8_t>((crt::windowMax >> 8) - (crt::windowMin >> 8) + 1); }

std::uint8_t Clamp(int value, std::uint8_t last) { return static_cast<std::uint8_t>(std::clamp(value, 1, int{last})); }

}  // namespace

// The rendition starts from the normal attribute, not from the current one, and crt::textAttr
// stays as it is until the child sends its first 'm' sequence.
ChildConsole::ChildConsole(std::function<void(std::string_view)> showText)
    : showText_(std::move(showText)), attributeBefore_(crt::textAttr), rendition_(RenditionOf(crt::normAttr)) {}

ChildConsole::~ChildConsole() { crt::textAttr = attributeBefore_; }

std::string ChildConsole::Show(std::string_view text) {
  for (const char c : text) {
    switch (framer_.Feed(static_cast<std::uint8_t>(c))) {
      case host::ControlFramer::Step::kText:
        run_ += c;
        break;
      case host::ControlFramer::Step::kControl:
        // A tab is turned into spaces here, and its width depends on the cursor's column, which is
        // right only after the pending text has been shown.
        if (c == kTab) {
          Flush();
          Tab();
        } else {
          run_ += c;  // the screen writer carries out the controls that it knows
        }
        break;
      case host::ControlFramer::Step::kSequence:
        // Text before the sequence must appear at the old position and in the old colours.
        Flush();
        Act(framer_.sequence());
        break;
      case host::ControlFramer::Step::kOpen:
      case host::ControlFramer::Step::kDropped:
        break;
    }
  }
  // Text does not wait for the next piece, but an unfinished sequence does, inside framer_. The
  // exchange empties answer_, so that no report is returned twice.
  Flush();
  return std::exchange(answer_, {});
}

// Strings (DCS, OSC, APC, PM, SOS) and sequences with intermediates or too long to keep are
// taken whole and show nothing.
void ChildConsole::Act(const host::ControlSequence& sequence) {
  // A final character means something else after an intermediate: without this check ESC # 8 would
  // pass for ESC 8 and restore the cursor.
  if (sequence.truncated || !sequence.intermediates.empty()) return;
  if (sequence.kind == host::ControlKind::kCsi) {
    Control(sequence.final, sequence.Fields());
  } else if (sequence.kind == host::ControlKind::kEscape && sequence.final == kSaveCursor) {
    SaveCursor();
  } else if (sequence.kind == host::ControlKind::kEscape && sequence.final == kRestoreCursor) {
    RestoreCursor();
  }
}

void ChildConsole::Flush() {
  if (run_.empty()) return;
  showText_(run_);
  run_.clear();
}

void ChildConsole::Tab() {
  const int column = crt::CursorColumn();
  // From column 1 or 8 the next stop is 9, from 9 it is 17. In an 80-column window column 73 would
  // give 81, which is cut to 80, and at column 80 nothing is written, so a tab does not wrap.
  const int next = std::min((column - 1) / kTabWidth * kTabWidth + kTabWidth + 1, int{WindowColumns()});
  if (next > column) showText_(std::string(static_cast<std::size_t>(next - column), ' '));
}

int ChildConsole::Parameter(std::size_t index, int byDefault) const {
  // A zero counts as missing, so ESC [ 0 A moves up one row just as ESC [ A does.
  return index < values_.size() && values_[index] > 0 ? values_[index] : byDefault;
}

void ChildConsole::Control(char final, const host::ControlParameters& parameters) {
  // A private marker: modes of the terminal's own, such as its line wrap (always on here), or
  // another terminal's extensions.
  if (parameters.marker() != 0) return;
  // Parameter reads values_, so it has to be refilled before the switch.
  values_.clear();
  for (std::size_t i = 0; i < parameters.FieldCount(); ++i) values_.push_back(DriverValue(parameters.Field(i)));
  const int column = crt::CursorColumn();
  const int row = crt::CursorRow();
  const std::uint8_t columns = WindowColumns();
  const std::uint8_t rows = WindowRows();
  switch (final) {
    case 'H':
    case 'f':
      // The sequence gives the row first and MoveCursor takes the column first: ESC [ 5 ; 10 H
      // goes to column 10, row 5.
      crt::MoveCursor(Clamp(Parameter(1, 1), columns), Clamp(Parameter(0, 1), rows));
      break;
    case 'A':
      // Relative moves stop at the window's edge instead of scrolling or wrapping.
      crt::MoveCursor(static_cast<std::uint8_t>(column), Clamp(row - Parameter(0, 1), rows));
      break;
    case 'B':
      crt::MoveCursor(static_cast<std::uint8_t>(column), Clamp(row + Parameter(0, 1), rows));
      break;
    case 'C':
      crt::MoveCursor(Clamp(column + Parameter(0, 1), columns), static_cast<std::uint8_t>(row));
      break;
    case 'D':
      crt::MoveCursor(Clamp(column - Parameter(0, 1), columns), static_cast<std::uint8_t>(row));
      break;
    case 'L':
      // After as many insertions as the window has rows nothing is left to push down, so the cap
      // bounds the loop for a huge count.
      for (int n = std::min(Parameter(0, 1), int{rows}); n > 0; --n) crt::InsertLine();
      break;
    case 'M':
      for (int n = std::min(Parameter(0, 1), int{rows}); n > 0; --n) crt::DeleteLine();
      break;
    case 'J':
      EraseInDisplay(values_.empty() ? 0 : values_[0]);
      break;
    case 'K':
      EraseInLine(values_.empty() ? 0 : values_[0]);
      break;
    case 'm':
      // This takes the whole parameters, because values_ has lost the sub-fields after the first.
      // The rendition accumulates from one sequence to the next.
      SelectGraphicRendition(parameters, crt::normAttr, rendition_);
      crt::textAttr = AttributeOf(rendition_);
      break;
    case 's':
      SaveCursor();
      break;
    case 'u':
      RestoreCursor();
      break;
    case 'n':
      if (Parameter(0, 0) == kCursorReport) {
        answer_ +=
            std::string(1, kEscape) + kControlIntroducer + std::to_string(row) + ';' + std::to_string(column) + 'R';
      }
      break;
    default:
      break;
  }
}

void ChildConsole::SaveCursor() {
  savedColumn_ = static_cast<std::uint8_t>(crt::CursorColumn());
  savedRow_ = static_cast<std::uint8_t>(crt::CursorRow());
}

void ChildConsole::RestoreCursor() {
  // The window may have shrunk since the save, so the position is clamped again. Without a save it
  // is the top left corner.
  crt::MoveCursor(Clamp(savedColumn_, WindowColumns()), Clamp(savedRow_, WindowRows()));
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
  // Whole rows below the cursor for mode 0, above it for mode 1; the range is empty on the last or
  // first row. The cursor's own row is left to EraseInLine, which needs the cursor back in place
  // first.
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
    // With the cursor in column 10, ten spaces blank columns 1 to 10, the cursor's own cell
    // included. They can bypass run_ because it was flushed before the sequence was acted on.
    showText_(std::string(column, ' '));
  }
  crt::MoveCursor(column, row);
}

}  // namespace dos::system
