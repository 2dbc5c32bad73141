#pragma once
// A terminal screen that reads back what a program drew: libvterm parses the bytes, and each cell
// is reported in the PC's terms (code page 437 code, PC colour numbers, attribute byte).
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace harness {

// A place on the screen, 1-based.
struct Position {
  int column = 0;
  int row = 0;
  bool operator==(const Position&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Position& position);

struct Colour {
  bool isDefault = true;  // the terminal's own colour: no escape sequence chose one
  int index = -1;         // the palette index that the program chose; -1 for direct RGB or default
  std::uint8_t red = 0;   // as shown: indexes 0-15 as the VGA colours in ANSI order
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  int pc = -1;  // the PC colour 0-15 shown; -1 for the default or an RGB colour off the VGA palette
};

struct Cell {
  char32_t ch = U' ';  // an empty cell reads as a blank
  int cp437 = ' ';     // the code page 437 code of `ch`, -1 when code page 437 has none
  Colour fg;
  Colour bg;
  bool bold = false;
  bool blink = false;
  bool reverse = false;  // colours are reported as chosen, not swapped
  bool underline = false;

  // The PC attribute byte shown: fg.pc | bg.pc << 4 | 128 for blink; -1 when either colour is
  // the terminal's default or off the palette, or the background is above 7.
  int Attr() const;
};

class Screen {
 public:
  // A blank screen in the terminal's default colours, UTF-8 on, cursor at 1,1 and visible.
  Screen(int columns, int rows);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Parses bytes that a program wrote to the terminal, in pieces cut anywhere, as they came: a
  // character cut in two shows once its second part has come.
  void Feed(std::string_view bytes);
  // Where the terminal's answers to queries (cursor position report and the like) go; without
  // one they are dropped.
  void OnReply(std::function<void(std::string_view)> reply);
  // Changes the size; what is on the screen stays where it fits.
  void Resize(int columns, int rows);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  // The cell at a 1-based place; throws std::out_of_range off the screen.
  harness::Cell Cell(int column, int row) const;
  // A row as UTF-8 and as code page 437 bytes ('?' for a character that it lacks), trailing
  // blanks dropped.
  std::string RowText(int row) const;
  std::string RowCp437(int row) const;
  // `length` cells from a place, exactly, blanks included.
  std::string Text(int column, int row, int length) const;
  // Where the UTF-8 text first appears within one row, scanning rows from the top; a row of 0
  // scans all of them.
  std::optional<Position> Find(std::string_view text, int row = 0) const;
  bool Contains(std::string_view text) const { return Find(text).has_value(); }

  // The attribute bytes of a row as runs of equal cells, "first-last:HH" (or "column:HH" for one
  // cell) in upper-case hex, "--" where Cell::Attr() is -1; for example "1-80:5E" for a row in
  // yellow on magenta.
  std::string AttrRuns(int row) const;

  Position Cursor() const;
  bool CursorVisible() const { return cursorVisible_; }
  // Whether the program has switched to the alternate screen (and not back).
  bool AltScreen() const { return altScreen_; }
  // The bells (BEL acted on as a control character) so far.
  int BellCount() const { return bells_; }

  // The size, the cursor, the rows with their numbers and the attribute runs of the rows that
  // show any colour, for failure messages.
  std::string Dump() const;

 private:
  void CheckPlace(int column, int row) const;
  struct Callbacks;  // libvterm's hooks, in the .cpp

  VTerm* vt_;
  VTermScreen* screen_;
  int columns_;
  int rows_;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  int bells_ = 0;
  std::function<void(std::string_view)> reply_;
  std::string unfinished_;  // the start of a character that the last piece cut, kept for the next
};

}  // namespace harness
