#include "harness/screen.h"

#include <vterm.h>

#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "harness/cp437.h"
#include "harness/pc_colours.h"
#include "harness/utf8.h"

namespace harness {
namespace {

// Default colours that no palette entry uses, so that a cell left in the terminal's colours can
// never pass for one that the program painted.
constexpr Rgb kDefaultForeground = {0xC1, 0xC2, 0xC3};
constexpr Rgb kDefaultBackground = {0x11, 0x12, 0x13};

constexpr int kBlinkBit = 0x80;
constexpr int kHighestBackground = 7;

// libvterm marks the second cell of a double-width character with this value.
constexpr std::uint32_t kWideContinuation = 0xFFFFFFFF;

// How many bytes at the end of `bytes` begin a UTF-8 character that they do not finish: a lead
// byte and fewer continuation bytes than it announces. 0 when the bytes end on a whole
// character, and after bytes that no character begins with.
std::size_t UnfinishedCharacter(std::string_view bytes) {
  constexpr std::size_t kLongestCharacter = 4;
  for (std::size_t back = 1; back <= kLongestCharacter && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: its lead is further back
    const std::size_t length = (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3 : (byte & 0xF8) == 0xF0 ? 4 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

VTermColor ToVterm(Rgb colour) {
  VTermColor out;
  vterm_color_rgb(&out, colour.red, colour.green, colour.blue);
  return out;
}

Colour FromVterm(const VTermScreen* screen, VTermColor colour, bool foreground) {
  Colour out;
  out.isDefault = foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour);
  Rgb rgb;
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    out.index = colour.indexed.idx;
    rgb = XtermIndexRgb(out.index);
  } else {
    vterm_screen_convert_color_to_rgb(screen, &colour);
    rgb = {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
  }
  out.red = rgb.red;
  out.green = rgb.green;
  out.blue = rgb.blue;
  if (!out.isDefault) out.pc = out.index >= 0 ? PcColourFromXtermIndex(out.index) : PcColourFromRgb(rgb);
  return out;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Position& position) {
  return out << "(column " << position.column << ", row " << position.row << ")";
}

int Cell::Attr() const {
  if (fg.pc < 0 || bg.pc < 0 || bg.pc > kHighestBackground) return -1;
  return fg.pc | bg.pc << 4 | (blink ? kBlinkBit : 0);
}

struct Screen::Callbacks {
  static int Bell(void* user) {
    ++static_cast<Screen*>(user)->bells_;
    return 1;
  }
  static int TermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Screen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = value->boolean != 0;
    return 1;
  }
  static void Output(const char* bytes, std::size_t length, void* user) {
    auto* self = static_cast<Screen*>(user);
    if (self->reply_) self->reply_(std::string_view(bytes, length));
  }
  static constexpr VTermScreenCallbacks kScreen = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = TermProp,
      .bell = Bell,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
};

Screen::Screen(int columns, int rows)
    : vt_(vterm_new(rows, columns)), screen_(nullptr), columns_(columns), rows_(rows) {
  if (vt_ == nullptr) throw std::runtime_error("libvterm could not make a screen");
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, Callbacks::Output, this);
  VTermState* state = vterm_obtain_state(vt_);
  const VTermColor fg = ToVterm(kDefaultForeground);
  const VTermColor bg = ToVterm(kDefaultBackground);
  vterm_state_set_default_colors(state, &fg, &bg);
  for (int ansi = 0; ansi < 16; ++ansi) {
    const VTermColor colour = ToVterm(XtermIndexRgb(ansi));
    vterm_state_set_palette_color(state, ansi, &colour);
  }
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &Callbacks::kScreen, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

Screen::~Screen() { vterm_free(vt_); }

// A terminal's output comes in pieces that may end inside a character. libvterm 0.1 decodes a
// run of text that begins with an ASCII byte in the UTF-8 decoder of its G0 set, and a run that
// begins with a byte of a multibyte character in another UTF-8 decoder, each keeping its own
// state between writes: a character begun at the end of one piece, in a run that began with
// ASCII, is then taken up by the other decoder, so both its halves show as U+FFFD, and the first
// decoder puts one more U+FFFD before the next run of text that begins with ASCII, shifting
// that row. So the end of a piece that begins a character is kept back and written with the
// next piece, and libvterm is given whole characters alone.
void Screen::Feed(std::string_view bytes) {
  std::string whole = std::exchange(unfinished_, {});
  whole.append(bytes);
  const std::size_t kept = UnfinishedCharacter(whole);
  unfinished_ = whole.substr(whole.size() - kept);
  vterm_input_write(vt_, whole.data(), whole.size() - kept);
  vterm_screen_flush_damage(screen_);
}

void Screen::OnReply(std::function<void(std::string_view)> reply) { reply_ = std::move(reply); }

void Screen::Resize(int columns, int rows) {
  vterm_set_size(vt_, rows, columns);
  columns_ = columns;
  rows_ = rows;
}

void Screen::CheckPlace(int column, int row) const {
  if (column < 1 || column > columns_ || row < 1 || row > rows_) {
    throw std::out_of_range("no cell at column " + std::to_string(column) + ", row " + std::to_string(row) + " of a " +
                            std::to_string(columns_) + "x" + std::to_string(rows_) + " screen");
  }
}

Cell Screen::Cell(int column, int row) const {
  CheckPlace(column, row);
  VTermScreenCell raw;
  vterm_screen_get_cell(screen_, VTermPos{.row = row - 1, .col = column - 1}, &raw);
  harness::Cell cell;
  const std::uint32_t first = raw.chars[0];
  cell.ch = first == 0 || first == kWideContinuation ? U' ' : static_cast<char32_t>(first);
  cell.cp437 = Cp437FromUnicode(cell.ch);
  cell.fg = FromVterm(screen_, raw.fg, true);
  cell.bg = FromVterm(screen_, raw.bg, false);
  cell.bold = raw.attrs.bold != 0;
  cell.blink = raw.attrs.blink != 0;
  cell.reverse = raw.attrs.reverse != 0;
  cell.underline = raw.attrs.underline != 0;
  return cell;
}

std::string Screen::Text(int column, int row, int length) const {
  std::string out;
  for (int c = column; c < column + length; ++c) AppendUtf8(out, Cell(c, row).ch);
  return out;
}

std::string Screen::RowText(int row) const {
  std::string out = Text(1, row, columns_);
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

std::string Screen::RowCp437(int row) const {
  std::string out;
  for (int c = 1; c <= columns_; ++c) {
    const int code = Cell(c, row).cp437;
    out.push_back(code < 0 ? '?' : static_cast<char>(code));
  }
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

std::optional<Position> Screen::Find(std::string_view text, int row) const {
  const std::u32string needle = DecodeUtf8(text);
  const int first = row == 0 ? 1 : row;
  const int last = row == 0 ? rows_ : row;
  for (int r = first; r <= last; ++r) {
    std::u32string line;
    for (int c = 1; c <= columns_; ++c) line.push_back(Cell(c, r).ch);
    const std::size_t at = line.find(needle);
    if (at != std::u32string::npos) return Position{static_cast<int>(at) + 1, r};
  }
  return std::nullopt;
}

std::string Screen::AttrRuns(int row) const {
  std::ostringstream out;
  out << std::hex << std::uppercase << std::setfill('0');
  int first = 1;
  for (int column = 1; column <= columns_; ++column) {
    const int attr = Cell(column, row).Attr();
    if (column < columns_ && Cell(column + 1, row).Attr() == attr) continue;
    out << (first == 1 ? "" : " ") << std::dec << first;
    if (column > first) out << "-" << column;
    out << ":";
    if (attr < 0) {
      out << "--";
    } else {
      out << std::hex << std::setw(2) << attr;
    }
    first = column + 1;
  }
  return out.str();
}

Position Screen::Cursor() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.col + 1, pos.row + 1};
}

std::string Screen::Dump() const {
  std::ostringstream out;
  out << "screen " << columns_ << "x" << rows_ << ", cursor at " << Cursor() << (cursorVisible_ ? " shown" : " hidden")
      << ", " << bells_ << " bells" << (altScreen_ ? ", alternate screen" : "") << "\n";
  for (int r = 1; r <= rows_; ++r) out << std::setw(2) << r << "|" << RowText(r) << "\n";
  const std::string uncoloured = "1-" + std::to_string(columns_) + ":--";
  for (int first = 1, last = 1; first <= rows_; first = last + 1) {
    const std::string runs = AttrRuns(first);
    for (last = first; last < rows_ && AttrRuns(last + 1) == runs;) ++last;
    if (runs == uncoloured) continue;
    out << "attributes of row" << (last > first ? "s " : " ") << first;
    if (last > first) out << "-" << last;
    out << ": " << runs << "\n";
  }
  return out.str();
}

}  // namespace harness
