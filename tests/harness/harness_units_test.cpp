// The pieces of the harness that need no terminal: key names, code page 437, colour mapping and
// reading a screen fed with known bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

using harness::Cp437FromUnicode;
using harness::KeyBytes;
using harness::UnicodeFromCp437;

// The bytes are a std::string and not a C string because Ctrl-@ sends a single NUL, which would
// read as empty.
struct KeyCase {
  const char* name;
  std::string bytes;
};

// Modified keys carry 1 plus Shift 1, Alt 2 and Ctrl 4: Ctrl-Alt-F6 gives 1 + 2 + 4 = 7, and all
// three on F7 give 8. The literal for Alt-7 is split because "\x1b7" would be read as one longer
// hex escape.
TEST(KeyBytes, GivesXtermsBytes) {
  // clang-format off
  const std::vector<KeyCase> cases = {
      {"F1", "\x1bOP"},           {"F4", "\x1bOS"},         {"Shift-F1", "\x1b[1;2P"},
      {"Ctrl-F4", "\x1b[1;5S"},   {"F5", "\x1b[15~"},       {"F10", "\x1b[21~"},
      {"F11", "\x1b[23~"},        {"F12", "\x1b[24~"},      {"Ctrl-F5", "\x1b[15;5~"},
      {"Alt-F12", "\x1b[24;3~"},  {"Ctrl-Alt-F6", "\x1b[17;7~"},
      {"Shift-Alt-Ctrl-F7", "\x1b[18;8~"},
      {"Up", "\x1b[A"},           {"Down", "\x1b[B"},       {"Right", "\x1b[C"},
      {"Left", "\x1b[D"},         {"Home", "\x1b[H"},       {"End", "\x1b[F"},
      {"Ctrl-Left", "\x1b[1;5D"}, {"Shift-Up", "\x1b[1;2A"},
      {"PgUp", "\x1b[5~"},        {"PgDn", "\x1b[6~"},      {"Ins", "\x1b[2~"},
      {"Del", "\x1b[3~"},         {"Ctrl-PgDn", "\x1b[6;5~"},
      {"Esc", "\x1b"},            {"Enter", "\r"},          {"Tab", "\t"},
      {"Backspace", "\x7f"},      {"Shift-Tab", "\x1b[Z"},  {"Space", " "},
      {"Alt-x", "\x1bx"},         {"Alt-Q", "\x1bQ"},       {"Alt-7", "\x1b" "7"},
      {"Alt-Enter", "\x1b\r"},    {"Ctrl-A", "\x01"},       {"Ctrl-c", "\x03"},
      {"Ctrl-@", std::string(1, '\0')},                  {"Ctrl-[", "\x1b"},
      {"Alt-Ctrl-B", "\x1b\x02"}, {"x", "x"},               {"-", "-"},
      {"é", "é"},
  };
  // clang-format on
  for (const KeyCase& c : cases) {
    EXPECT_EQ(KeyBytes(c.name), c.bytes) << c.name;
  }
}

// Each name breaks a different rule: "Shift-" has no key after it, "Ctrl-1" has no control code,
// "Ctrl-Ctrl-A" repeats a modifier, "up" has the wrong case and "ab" is two characters.
TEST(KeyBytes, RejectsWhatXtermCannotSend) {
  for (const char* name :
       {"", "F13", "Shift-", "Ctrl-1", "Shift-a", "Ctrl-Enter", "Shift-Esc", "Ctrl-Ctrl-A", "up", "ab"}) {
    EXPECT_THROW(KeyBytes(name), std::invalid_argument) << '"' << name << '"';
  }
}

TEST(Cp437, ControlPicturesAndUpperHalf) {
  // clang-format off
  const std::vector<std::pair<int, char32_t>> cases = {
      {0, U' '},       {1, U'☺'},  {2, U'☻'},  {7, U'•'},      {13, U'♪'},  {26, U'→'},
      {31, U'▼'},      {32, U' '}, {65, U'A'}, {126, U'~'},    {127, U'⌂'}, {128, U'Ç'},
      {130, U'é'},     {176, U'░'}, {179, U'│'}, {196, U'─'},  {218, U'┌'}, {219, U'█'},
      {228, U'Σ'},     {254, U'■'}, {255, U'\u00a0'},
  };
  // clang-format on
  for (const auto& [code, ch] : cases) {
    EXPECT_EQ(UnicodeFromCp437(static_cast<std::uint8_t>(code)), ch) << code;
  }
}

// The loop starts at 1 because code 0 shows as a blank, and a blank reads back as 32. Code 255
// does come back, since its no-break space differs from U+0020.
TEST(Cp437, EveryCodeReadsBackAsItself) {
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(Cp437FromUnicode(UnicodeFromCp437(static_cast<std::uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(Cp437FromUnicode(U'€'), -1);
  // Code 7 is entered in the table under its picture •, so U+0007 itself is not found.
  EXPECT_EQ(Cp437FromUnicode(U'\x07'), -1) << "a raw control character is no glyph";
}

// The index is the terminal's own palette number, -1 for default and 24-bit colours; the PC
// numbers are -1 for defaults and for colours off the VGA palette.
struct ColourCase {
  const char* sgr;
  int fgPc;
  int bgPc;
  int fgIndex;
};

TEST(ScreenColours, MapWhatTheTerminalWasToldToPcColours) {
  // ANSI numbers have red as bit 0 and PC numbers have blue there, so ANSI 1 becomes PC 4 and ANSI
  // 4 becomes PC 1. For the cube, 130 - 16 = 114 = 3·36 + 1·6 + 0, which is red level 3, green 1
  // and blue 0, nearest to VGA AA 55 00, colour 6. On the grey ramp, 248 is 8 + 10·16 = 168,
  // nearest to AA, colour 7.
  const std::vector<ColourCase> cases = {
      {"", -1, -1, -1},                                      // the terminal's defaults
      {"\x1b[31;44m", 4, 1, 1},                              // ANSI red, blue
      {"\x1b[33;46m", 6, 3, 3},                              // ANSI yellow is brown, cyan
      {"\x1b[91;107m", 12, 15, 9},                           // bright forms
      {"\x1b[38;5;11;48;5;0m", 14, 0, 11},                   // 256-colour form of the ANSI 16
      {"\x1b[38;5;130;48;5;19m", 6, 1, 130},                 // cube, nearest VGA
      {"\x1b[38;5;248;48;5;240m", 7, 8, 248},                // grey ramp
      {"\x1b[38;2;170;85;0;48;2;0;0;170m", 6, 1, -1},        // exact VGA in 24 bits
      {"\x1b[38;2;170;85;1;48;2;255;255;254m", -1, -1, -1},  // off the palette by one
      {"\x1b[31m\x1b[39;49m", -1, -1, -1},                   // back to the defaults
  };
  for (const ColourCase& c : cases) {
    // A new screen for each case, so that no colour carries over from the one before.
    harness::Screen screen(10, 2);
    screen.Feed(std::string(c.sgr) + "A");
    const harness::Cell cell = screen.Cell(1, 1);
    EXPECT_EQ(cell.fg.pc, c.fgPc) << c.sgr + 1;
    EXPECT_EQ(cell.bg.pc, c.bgPc) << c.sgr + 1;
    EXPECT_EQ(cell.fg.index, c.fgIndex) << c.sgr + 1;
    // A PC number of -1 alone does not mean the default: a 24-bit colour off the palette has it
    // too. The search for "38;2" tells the two apart.
    EXPECT_EQ(cell.fg.isDefault, c.fgPc == -1 && std::string(c.sgr).find("38;2") == std::string::npos) << c.sgr + 1;
  }
}

TEST(ScreenColours, AttrCombinesColoursAndBlink) {
  harness::Screen screen(10, 2);
  screen.Feed("\x1b[38;2;255;255;85;48;2;170;0;170;5mA\x1b[0mB\x1b[93;105mC");
  // Blink takes bit 7, which leaves three bits for the background: 0x80 + 0x50 + 0x0E = 0xDE. That
  // is why the bright background of the third cell cannot be expressed.
  EXPECT_EQ(screen.Cell(1, 1).Attr(), 0x80 | 5 << 4 | 14);
  EXPECT_EQ(screen.Cell(2, 1).Attr(), -1) << "default colours have no attribute";
  EXPECT_EQ(screen.Cell(3, 1).Attr(), -1) << "a bright background has no attribute";
  EXPECT_EQ(screen.Cell(1, 1).fg.red, 0xFF);
  EXPECT_EQ(screen.Cell(3, 1).fg.blue, 0x55) << "ANSI bright yellow shows as VGA yellow";
}

TEST(ScreenText, RowsFindAndBounds) {
  harness::Screen screen(6, 3);
  // Row 2 holds ┌ in column 3, ─ in 4, é in 5 and a written blank in 6. RowText drops that blank,
  // while Text returns the two columns asked for with it.
  screen.Feed("ab cd\r\n\x1b[2;3H┌─é \r\n\x1b[3;6Hz");
  EXPECT_EQ(screen.RowText(1), "ab cd");
  EXPECT_EQ(screen.RowText(2), "  ┌─é");
  EXPECT_EQ(screen.RowCp437(2), "  \xDA\xC4\x82");
  EXPECT_EQ(screen.Text(5, 2, 2), "é ");
  EXPECT_EQ(screen.Find("─é"), (harness::Position{4, 2}));
  EXPECT_EQ(screen.Find("z"), (harness::Position{6, 3})) << "the last column";
  // "cd" stands in row 1, which the row argument 2 leaves out.
  EXPECT_EQ(screen.Find("cd", 2), std::nullopt);
  EXPECT_EQ(screen.Find("d\xff"), std::nullopt) << "a malformed needle matches nothing";
  EXPECT_THROW(screen.Cell(7, 1), std::out_of_range);
  EXPECT_THROW(screen.Cell(1, 0), std::out_of_range);
  EXPECT_THAT(screen.Dump(), testing::HasSubstr(" 2|  ┌─é\n"));
  // Row 1 gets its yellow on blue in 24-bit form and row 2 in ANSI form. Both come to 1E, so the
  // dump can join the two rows in one line.
  screen.Feed("\x1b[1;1H\x1b[38;2;255;255;85;48;2;0;0;170mAB\x1b[2;1H\x1b[93;44mAB");
  EXPECT_THAT(screen.Dump(), testing::HasSubstr("attributes of rows 1-2: 1-2:1E 3-6:--\n"));
}

// A terminal's output comes in pieces cut anywhere, inside a character too. A character that
// ends a run of text begun in ASCII, cut at each of its bytes, shows whole once its rest comes,
// and the run after it stays in its place.
TEST(ScreenText, ACharacterCutBetweenPiecesShowsWhole) {
  // Glyphs of two, three and four bytes. The move to column 6 leaves columns 4 and 5 blank, hence
  // the two spaces before y.
  for (const std::string glyph : {"é", "═", "\xF0\x9D\x84\x9E"}) {
    const std::string bytes = "x " + glyph + "\x1b[1;6Hy";
    // Cuts run from 1 to size - 1, so neither piece is empty; some fall inside the escape sequence
    // as well.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      harness::Screen screen(8, 2);
      screen.Feed(bytes.substr(0, cut));
      screen.Feed(bytes.substr(cut));
      EXPECT_EQ(screen.RowText(1), "x " + glyph + "  y") << glyph << " cut after byte " << cut;
    }
  }
  harness::Screen screen(8, 2);
  // These are the first two of the three bytes of ═, E2 95 90.
  screen.Feed("x \xE2\x95");
  EXPECT_EQ(screen.RowText(1), "x") << "half a character shows nothing yet";
  screen.Feed("\x90");
  EXPECT_EQ(screen.RowText(1), "x ═");
}

TEST(ScreenText, AlternateScreenHidesWhatWasThere) {
  harness::Screen screen(10, 2);
  screen.Feed("main\x1b[?1049h");
  EXPECT_TRUE(screen.AltScreen());
  screen.Feed("other");
  // Switching screens leaves the cursor where it was, after "main", so the new text begins in
  // column 5.
  EXPECT_EQ(screen.RowText(1), "    other");
  screen.Feed("\x1b[?1049l");
  EXPECT_FALSE(screen.AltScreen());
  EXPECT_EQ(screen.RowText(1), "main");
}

TEST(ScreenText, AnswersQueriesThroughTheReplySink) {
  harness::Screen screen(20, 5);
  std::string replies;
  // The sink is set before the query is fed, because the answer is expected as soon as Feed
  // returns. CSI 6n asks for the cursor, and the reply gives row, then column.
  screen.OnReply([&replies](std::string_view bytes) { replies.append(bytes); });
  screen.Feed("\x1b[3;7H\x1b[6n");
  EXPECT_EQ(replies, "\x1b[3;7R");
}

}  // namespace
