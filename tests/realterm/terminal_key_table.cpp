#include "tests/realterm/terminal_key_table.h"

#include <algorithm>
#include <stdexcept>

namespace realterm {
namespace {

constexpr PcKey Char(int code) { return {false, code}; }
constexpr PcKey Ext(int code) { return {true, code}; }

constexpr TerminalSends S{};                    // sends it distinctly
constexpr TerminalSends K{Passing::kKept, {}};  // keeps it
constexpr TerminalSends Same(std::string_view other) { return {Passing::kSameAs, other}; }
// Distinctly in some windows, as `other` in the rest; the terminal decides once for each window.
constexpr TerminalSends Either(std::string_view other) { return {Passing::kDistinctOrSameAs, other}; }

// Columns: xterm 379, rxvt-unicode 9.30, kitty 0.26, xfce4-terminal 1.0 (VTE 0.70), st 0.9 (in
// keypad transmit mode, which the program turns on: without it st sends other strings for its
// editing keys, which the decoder takes too).
// Where a terminal keeps a key, for what: xterm and rxvt-unicode scroll with Shift-PgUp/PgDn
// and paste with Shift-Ins, xterm makes Alt-Enter full screen, rxvt-unicode searches its
// scrollback on Alt-S; kitty pastes with Shift-Ins and changes tabs with Ctrl-Tab; xfce4-terminal
// opens its help on F1 (and stops taking keys), goes full screen on F11, opens its menu on
// Shift-F10, scrolls with Shift and Home, End, PgUp, PgDn, pastes with Shift-Ins, copies with
// Ctrl-Ins and zooms out with Ctrl-minus; st pastes with Shift-Ins, sends Home, PgUp, End, PgDn,
// Ins and Del with Alt (and Home with Ctrl) as the keys alone, and Ctrl-minus as minus. rxvt-unicode sends Shift-F1 and
// Shift-F2 as F11 and F12; rxvt-unicode and xfce4-terminal send Ctrl-Tab, Ctrl-Enter and Ctrl-Backspace as Tab, Enter
// and Ctrl-H. xterm sends Ctrl-Backspace as BS, which with modifyOtherKeys (Ctrl-H a sequence) no other key sends, so
// the program takes it as Ctrl-Backspace there.
// pterm 0.78 (PuTTY), zutty 0.14 and mlterm 3.9 join them, logged the same way. pterm sends F1-F4
// as ESC [ 11 ~ to ESC [ 14 ~, Shift-F1, Shift-F2, Shift-F11 and Shift-F12 as F11 and F12 and
// Shift-F3 to Shift-F10 as VT220's F13-F20, the F-keys with Ctrl as the keys alone, the arrows as
// SS3 and with Ctrl as CSI A-D, Shift with the cursor and editing keys and Alt-Del as the keys
// alone, Alt with Home, End, PgUp, PgDn and Ins as the keys alone in most windows but with the ESC
// of its other Alt keys before them in the rest (one in ten or so: pterm chooses as the window
// starts and keeps to it, whatever keys come first, when, or what the keyboard map says),
// Ctrl-Del and Ctrl-Backspace as DEL (the Backspace key), Ctrl-Tab, Ctrl-Enter and Ctrl-minus as
// Tab, Enter and minus; it keeps Shift-PgUp/PgDn (scrolling), Shift-Ins (paste) and sends nothing
// for Ctrl with Home, End, PgUp, PgDn and Ins. zutty sends xterm's forms and CSI 27 ; m ; k ~ for
// Ctrl-Tab, Ctrl-Enter, Ctrl-minus and Alt-Enter, Ctrl-Backspace as DEL, and keeps Shift-PgUp/PgDn
// and Shift-Ins. mlterm, under "meta sends escape" and modifyOtherKeys, sends CSI u for Ctrl and
// Alt with characters; it keeps Ctrl-F1 to Ctrl-F4 (new and other ptys), Shift-F1 and Shift-F2
// (split screens), Shift-PgUp/PgDn and Shift-Ins.
// clang-format off
constexpr KeyRow kTable[] = {
    // key                 PC code     xterm urxvt kitty xfce4-terminal st pterm zutty mlterm
    {"Return",             Char(13),   {S, S, S, S, S, S, S, S}},
    {"BackSpace",          Char(8),    {S, S, S, S, S, S, S, S}},
    {"Tab",                Char(9),    {S, S, S, S, S, S, S, S}},
    {"Escape",             Char(27),   {S, S, S, S, S, S, S, S}},
    {"ctrl+a",             Char(1),    {S, S, S, S, S, S, S, S}},
    {"ctrl+h",             Char(8),    {S, S, S, S, S, S, S, S}},
    {"a",                  Char(97),   {S, S, S, S, S, S, S, S}},
    {"shift+a",            Char(65),   {S, S, S, S, S, S, S, S}},
    {"minus",              Char(45),   {S, S, S, S, S, S, S, S}},
    {"eacute",             Char(130),  {S, S, S, S, S, S, S, S}},  // é, in code page 437
    {"F1",                 Ext(59),    {S, S, S, K, S, S, S, S}},
    {"F2",                 Ext(60),    {S, S, S, S, S, S, S, S}},
    {"F3",                 Ext(61),    {S, S, S, S, S, S, S, S}},
    {"F4",                 Ext(62),    {S, S, S, S, S, S, S, S}},
    {"F5",                 Ext(63),    {S, S, S, S, S, S, S, S}},
    {"F6",                 Ext(64),    {S, S, S, S, S, S, S, S}},
    {"F7",                 Ext(65),    {S, S, S, S, S, S, S, S}},
    {"F8",                 Ext(66),    {S, S, S, S, S, S, S, S}},
    {"F9",                 Ext(67),    {S, S, S, S, S, S, S, S}},
    {"F10",                Ext(68),    {S, S, S, S, S, S, S, S}},
    {"F11",                Ext(133),   {S, S, S, K, S, S, S, S}},
    {"F12",                Ext(134),   {S, S, S, S, S, S, S, S}},
    {"shift+F1",           Ext(84),    {S, Same("F11"), S, S, S, Same("F11"), S, K}},
    {"shift+F2",           Ext(85),    {S, Same("F12"), S, S, S, Same("F12"), S, K}},
    {"shift+F3",           Ext(86),    {S, S, S, S, S, S, S, S}},
    {"shift+F4",           Ext(87),    {S, S, S, S, S, S, S, S}},
    {"shift+F5",           Ext(88),    {S, S, S, S, S, S, S, S}},
    {"shift+F6",           Ext(89),    {S, S, S, S, S, S, S, S}},
    {"shift+F7",           Ext(90),    {S, S, S, S, S, S, S, S}},
    {"shift+F8",           Ext(91),    {S, S, S, S, S, S, S, S}},
    {"shift+F9",           Ext(92),    {S, S, S, S, S, S, S, S}},
    {"shift+F10",          Ext(93),    {S, S, S, K, S, S, S, S}},
    {"shift+F11",          Ext(135),   {S, S, S, S, S, Same("F11"), S, S}},
    {"shift+F12",          Ext(136),   {S, S, S, S, S, Same("F12"), S, S}},
    {"ctrl+F1",            Ext(94),    {S, S, S, S, S, Same("F1"), S, K}},
    {"ctrl+F2",            Ext(95),    {S, S, S, S, S, Same("F2"), S, K}},
    {"ctrl+F3",            Ext(96),    {S, S, S, S, S, Same("F3"), S, K}},
    {"ctrl+F4",            Ext(97),    {S, S, S, S, S, Same("F4"), S, K}},
    {"ctrl+F5",            Ext(98),    {S, S, S, S, S, Same("F5"), S, S}},
    {"ctrl+F6",            Ext(99),    {S, S, S, S, S, Same("F6"), S, S}},
    {"ctrl+F7",            Ext(100),   {S, S, S, S, S, Same("F7"), S, S}},
    {"ctrl+F8",            Ext(101),   {S, S, S, S, S, Same("F8"), S, S}},
    {"ctrl+F9",            Ext(102),   {S, S, S, S, S, Same("F9"), S, S}},
    {"ctrl+F10",           Ext(103),   {S, S, S, S, S, Same("F10"), S, S}},
    {"ctrl+F11",           Ext(137),   {S, S, S, S, S, Same("F11"), S, S}},
    {"ctrl+F12",           Ext(138),   {S, S, S, S, S, Same("F12"), S, S}},
    {"alt+F1",             Ext(104),   {S, S, S, S, S, S, S, S}},
    {"alt+F2",             Ext(105),   {S, S, S, S, S, S, S, S}},
    {"alt+F3",             Ext(106),   {S, S, S, S, S, S, S, S}},
    {"alt+F4",             Ext(107),   {S, S, S, S, S, S, S, S}},
    {"alt+F5",             Ext(108),   {S, S, S, S, S, S, S, S}},
    {"alt+F6",             Ext(109),   {S, S, S, S, S, S, S, S}},
    {"alt+F7",             Ext(110),   {S, S, S, S, S, S, S, S}},
    {"alt+F8",             Ext(111),   {S, S, S, S, S, S, S, S}},
    {"alt+F9",             Ext(112),   {S, S, S, S, S, S, S, S}},
    {"alt+F10",            Ext(113),   {S, S, S, S, S, S, S, S}},
    {"alt+F11",            Ext(139),   {S, S, S, S, S, S, S, S}},
    {"alt+F12",            Ext(140),   {S, S, S, S, S, S, S, S}},
    {"Home",               Ext(71),    {S, S, S, S, S, S, S, S}},
    {"Up",                 Ext(72),    {S, S, S, S, S, S, S, S}},
    {"Prior",              Ext(73),    {S, S, S, S, S, S, S, S}},
    {"Left",               Ext(75),    {S, S, S, S, S, S, S, S}},
    {"Right",              Ext(77),    {S, S, S, S, S, S, S, S}},
    {"End",                Ext(79),    {S, S, S, S, S, S, S, S}},
    {"Down",               Ext(80),    {S, S, S, S, S, S, S, S}},
    {"Next",               Ext(81),    {S, S, S, S, S, S, S, S}},
    {"Insert",             Ext(82),    {S, S, S, S, S, S, S, S}},
    {"Delete",             Ext(83),    {S, S, S, S, S, S, S, S}},
    {"shift+Home",         Ext(71),    {S, S, S, K, S, Same("Home"), S, S}},
    {"shift+Up",           Ext(72),    {S, S, S, S, S, Same("Up"), S, S}},
    {"shift+Prior",        Ext(73),    {K, K, S, K, S, K, K, K}},
    {"shift+Left",         Ext(75),    {S, S, S, S, S, Same("Left"), S, S}},
    {"shift+Right",        Ext(77),    {S, S, S, S, S, Same("Right"), S, S}},
    {"shift+End",          Ext(79),    {S, S, S, K, S, Same("End"), S, S}},
    {"shift+Down",         Ext(80),    {S, S, S, S, S, Same("Down"), S, S}},
    {"shift+Next",         Ext(81),    {K, K, S, K, S, K, K, K}},
    {"shift+Insert",       Ext(82),    {K, K, K, K, K, K, K, K}},
    {"shift+Delete",       Ext(83),    {S, S, S, S, S, Same("Delete"), S, S}},
    {"ctrl+Left",          Ext(115),   {S, S, S, S, S, S, S, S}},
    {"ctrl+Right",         Ext(116),   {S, S, S, S, S, S, S, S}},
    {"ctrl+End",           Ext(117),   {S, S, S, S, S, K, S, S}},
    {"ctrl+Next",          Ext(118),   {S, S, S, S, S, K, S, S}},
    {"ctrl+Home",          Ext(119),   {S, S, S, S, Same("Home"), K, S, S}},
    {"ctrl+Prior",         Ext(132),   {S, S, S, S, S, K, S, S}},
    {"ctrl+Up",            Ext(141),   {S, S, S, S, S, S, S, S}},
    {"ctrl+Down",          Ext(145),   {S, S, S, S, S, S, S, S}},
    {"ctrl+Insert",        Ext(146),   {S, S, S, K, S, K, S, S}},
    {"ctrl+Delete",        Ext(147),   {S, S, S, S, S, Same("BackSpace"), S, S}},
    {"ctrl+Tab",           Ext(148),   {S, Same("Tab"), K, Same("Tab"), Same("Tab"), Same("Tab"), S, S}},
    {"alt+Home",           Ext(151),   {S, S, S, S, Same("Home"), Either("Home"), S, S}},
    {"alt+Up",             Ext(152),   {S, S, S, S, S, S, S, S}},
    {"alt+Prior",          Ext(153),   {S, S, S, S, Same("Prior"), Either("Prior"), S, S}},
    {"alt+Left",           Ext(155),   {S, S, S, S, S, S, S, S}},
    {"alt+Right",          Ext(157),   {S, S, S, S, S, S, S, S}},
    {"alt+End",            Ext(159),   {S, S, S, S, Same("End"), Either("End"), S, S}},
    {"alt+Down",           Ext(160),   {S, S, S, S, S, S, S, S}},
    {"alt+Next",           Ext(161),   {S, S, S, S, Same("Next"), Either("Next"), S, S}},
    {"alt+Insert",         Ext(162),   {S, S, S, S, Same("Insert"), Either("Insert"), S, S}},
    {"alt+Delete",         Ext(163),   {S, S, S, S, Same("Delete"), Same("Delete"), S, S}},
    {"alt+Escape",         Ext(1),     {S, S, S, S, S, S, S, S}},
    {"alt+BackSpace",      Ext(14),    {S, S, S, S, S, S, S, S}},
    {"alt+Return",         Ext(28),    {K, S, S, S, S, S, S, S}},
    {"alt+Tab",            Ext(165),   {S, S, S, S, S, S, S, S}},
    {"alt+q",              Ext(16),    {S, S, S, S, S, S, S, S}},
    {"alt+w",              Ext(17),    {S, S, S, S, S, S, S, S}},
    {"alt+e",              Ext(18),    {S, S, S, S, S, S, S, S}},
    {"alt+r",              Ext(19),    {S, S, S, S, S, S, S, S}},
    {"alt+t",              Ext(20),    {S, S, S, S, S, S, S, S}},
    {"alt+y",              Ext(21),    {S, S, S, S, S, S, S, S}},
    {"alt+u",              Ext(22),    {S, S, S, S, S, S, S, S}},
    {"alt+i",              Ext(23),    {S, S, S, S, S, S, S, S}},
    {"alt+o",              Ext(24),    {S, S, S, S, S, S, S, S}},
    {"alt+p",              Ext(25),    {S, S, S, S, S, S, S, S}},
    {"alt+a",              Ext(30),    {S, S, S, S, S, S, S, S}},
    {"alt+s",              Ext(31),    {S, K, S, S, S, S, S, S}},
    {"alt+d",              Ext(32),    {S, S, S, S, S, S, S, S}},
    {"alt+f",              Ext(33),    {S, S, S, S, S, S, S, S}},
    {"alt+g",              Ext(34),    {S, S, S, S, S, S, S, S}},
    {"alt+h",              Ext(35),    {S, S, S, S, S, S, S, S}},
    {"alt+j",              Ext(36),    {S, S, S, S, S, S, S, S}},
    {"alt+k",              Ext(37),    {S, S, S, S, S, S, S, S}},
    {"alt+l",              Ext(38),    {S, S, S, S, S, S, S, S}},
    {"alt+z",              Ext(44),    {S, S, S, S, S, S, S, S}},
    {"alt+x",              Ext(45),    {S, S, S, S, S, S, S, S}},
    {"alt+c",              Ext(46),    {S, S, S, S, S, S, S, S}},
    {"alt+v",              Ext(47),    {S, S, S, S, S, S, S, S}},
    {"alt+b",              Ext(48),    {S, S, S, S, S, S, S, S}},  // the menus take it as "0"
    {"alt+n",              Ext(49),    {S, S, S, S, S, S, S, S}},  // ... as "1"
    {"alt+m",              Ext(50),    {S, S, S, S, S, S, S, S}},  // ... as "2"
    {"alt+1",              Ext(120),   {S, S, S, S, S, S, S, S}},
    {"alt+2",              Ext(121),   {S, S, S, S, S, S, S, S}},
    {"alt+3",              Ext(122),   {S, S, S, S, S, S, S, S}},
    {"alt+4",              Ext(123),   {S, S, S, S, S, S, S, S}},
    {"alt+5",              Ext(124),   {S, S, S, S, S, S, S, S}},
    {"alt+6",              Ext(125),   {S, S, S, S, S, S, S, S}},
    {"alt+7",              Ext(126),   {S, S, S, S, S, S, S, S}},
    {"alt+8",              Ext(127),   {S, S, S, S, S, S, S, S}},
    {"alt+9",              Ext(128),   {S, S, S, S, S, S, S, S}},
    {"alt+0",              Ext(129),   {S, S, S, S, S, S, S, S}},
    {"alt+minus",          Ext(130),   {S, S, S, S, S, S, S, S}},
    {"alt+equal",          Ext(131),   {S, S, S, S, S, S, S, S}},
    {"alt+bracketleft",    Ext(26),    {S, S, S, S, S, S, S, S}},
    {"alt+bracketright",   Ext(27),    {S, S, S, S, S, S, S, S}},  // the menus take it as Esc
    {"alt+semicolon",      Ext(39),    {S, S, S, S, S, S, S, S}},
    {"alt+apostrophe",     Ext(40),    {S, S, S, S, S, S, S, S}},
    {"alt+grave",          Ext(41),    {S, S, S, S, S, S, S, S}},
    {"alt+backslash",      Ext(43),    {S, S, S, S, S, S, S, S}},
    {"alt+comma",          Ext(51),    {S, S, S, S, S, S, S, S}},
    {"alt+period",         Ext(52),    {S, S, S, S, S, S, S, S}},
    {"alt+slash",          Ext(53),    {S, S, S, S, S, S, S, S}},
    {"shift+Tab",          Ext(15),    {S, S, S, S, S, S, S, S}},
    {"ctrl+2",             Ext(3),     {S, S, S, S, S, S, S, S}},
    {"ctrl+Return",        Char(10),   {S, Same("Return"), S, Same("Return"), Same("Return"), Same("Return"), S, S}},
    {"ctrl+BackSpace",     Char(127),  {S, Same("ctrl+h"), S, Same("ctrl+h"), Same("ctrl+h"), Same("BackSpace"), Same("BackSpace"), S}},
    {"ctrl+6",             Char(30),   {S, S, S, S, S, S, S, S}},
    {"ctrl+minus",         Char(31),   {S, S, S, K, Same("minus"), Same("minus"), S, S}},
    {"ctrl+backslash",     Char(28),   {S, S, S, S, S, S, S, S}},  // a key, not the quit signal
    {"ctrl+bracketright",  Char(29),   {S, S, S, S, S, S, S, S}},
};
// clang-format on

const KeyRow& RowOf(std::string_view key) {
  const auto* row =
      std::find_if(std::begin(kTable), std::end(kTable), [&](const KeyRow& candidate) { return candidate.key == key; });
  if (row == std::end(kTable)) throw std::logic_error("no such key in the table");
  return *row;
}

}  // namespace

std::string EchoOf(PcKey key) {
  std::string out = key.extended ? ">> " : "";
  out += static_cast<char>(key.code);
  return out + "  <" + std::to_string(key.code) + ">  ";
}

std::span<const KeyRow> KeyTable() { return kTable; }

Expectation Expect(const KeyRow& row, Emulator emulator) {
  const TerminalSends sends = row.terminals[static_cast<int>(emulator)];
  switch (sends.how) {
    case Passing::kDistinct:
      return {true, row.pc, std::nullopt};
    case Passing::kSameAs:
      return {true, RowOf(sends.other).pc, std::nullopt};
    case Passing::kDistinctOrSameAs:
      return {true, row.pc, RowOf(sends.other).pc};
    case Passing::kKept:
      break;
  }
  return {};
}

}  // namespace realterm
