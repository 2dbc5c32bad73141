#include "platform/crt/console/known_terminals.h"

#include <string_view>

namespace crt::console {
namespace {

// A terminal as it names itself: by the start of its XTVERSION text, or by its id in the
// secondary device attributes from a version on. Many terminals answer DA2 as a VT100 or VT220
// would (id 0 or 1), so only ids that one terminal uses count.
struct KnownTerminal {
  std::string_view versionPrefix;  // empty: not told by XTVERSION
  unsigned secondaryId;            // 0: not told by DA2
  unsigned firstVersion;           // DA2's version number from which it shows 24-bit colour
  std::string_view evidence;
};
constexpr KnownTerminal kDirectColorTerminals[] = {
    {"XTerm(", 41, 282,
     "xterm: direct colour since patch 282; xterm 379 answers XTVERSION XTerm(379) and DA2 "
     "41;379;0 (its VT420 identity and the patch number)"},
    {"", 85, 0,
     "rxvt-unicode: 24-bit colour since 9.22; 9.30 answers DA2 85;95;0 ('U' and a fixed number) "
     "and neither XTVERSION nor DECRQSS"},
    {"", 65, 3600,
     "VTE (GNOME Terminal, xfce4-terminal): 24-bit colour since 0.36; 0.70.6 answers DA2 65;7006;1 "
     "and no XTVERSION"},
    {"kitty(", 0, 0, "kitty: 24-bit colour in every release; 0.26.5 answers XTVERSION kitty(0.26.5)"},
    {"Konsole", 0, 0, "konsole: XTVERSION Konsole version; 24-bit colour since its 2.x releases"},
    {"WezTerm", 0, 0, "WezTerm: XTVERSION WezTerm version; 24-bit colour in every release"},
    {"foot(", 0, 0, "foot: XTVERSION foot(version); 24-bit colour in every release"},
    {"tmux ", 0, 0,
     "tmux: XTVERSION 'tmux 3.3a' (since 3.2) and DA2 84;0;0, nothing of its clients. It keeps a 24-bit "
     "colour as set and brings it to each client as that client shows it: exactly where the client has "
     "RGB, as the nearest of its 256 colours elsewhere, which is what the program would send itself"},
};

// Terminals that answer nothing that names them, by the start of their TERM.
struct KnownTerm {
  std::string_view termPrefix;
  std::string_view evidence;
};
constexpr KnownTerm kDirectColorTerms[] = {
    {"st-", "st 0.9 (st-256color): answers only the cursor position reports and DA1 ?6c; shows SGR 38;2 exactly"},
    {"stterm-", "st under Debian's name for its entries"},
};

// GNU screen erases in the default background unless its defbce setting is on, also where the
// TERM inside is xterm-256color, whose entry has bce; 4.9 answers DA2 83;40900;0 ('S'). dvtm
// erases so too, answers neither DA1 nor DA2, and sets DVTM to its version in its windows.
constexpr unsigned kGnuScreenSecondaryId = 83;

// The Linux console: TERM linux and its kin (linux-16color, linux-c, linux2.6, ...), and its
// primary attributes, those of a VT102 alone, for where it is reached under another TERM. st
// answers them too and shows bold colours 0-7 bright as well, so the rule holds there.
constexpr std::string_view kLinuxConsoleTerm = "linux";
constexpr std::string_view kLinuxConsolePrimary = "6";

bool Names(const KnownTerminal& known, const TerminalReport& report) {
  if (!known.versionPrefix.empty() && report.version.starts_with(known.versionPrefix)) return true;
  return known.secondaryId != 0 && report.secondary && report.secondary->id == known.secondaryId &&
         report.secondary->version >= known.firstVersion;
}

}  // namespace

bool KnownToShowDirectColor(const TerminalReport& report, std::string_view term) {
  for (const KnownTerminal& known : kDirectColorTerminals) {
    if (Names(known, report)) return true;
  }
  for (const KnownTerm& known : kDirectColorTerms) {
    if (term.starts_with(known.termPrefix)) return true;
  }
  return false;
}

bool KnownToEraseInDefaultColours(const TerminalReport& report, bool dvtmWindow) {
  return dvtmWindow || (report.secondary && report.secondary->id == kGnuScreenSecondaryId);
}

bool KnownToBrightenByBold(const TerminalReport& report, std::string_view term) {
  return term.starts_with(kLinuxConsoleTerm) || (report.answered && report.primary == kLinuxConsolePrimary);
}

}  // namespace crt::console
