#include "platform/crt/console/known_terminals.h"

#include <limits>
#include <optional>
#include <string_view>

namespace crt::console {
namespace {

// The secondary device attributes of a terminal: its id and a range of its version numbers.
// Many terminals answer DA2 as a VT100 or VT220 would (id 0 or 1): with those ids only a version
// number that one terminal gives, and always gives, counts.
struct SecondaryIdentity {
  unsigned id;
  unsigned firstVersion;  // from which it shows 24-bit colour
  unsigned lastVersion = std::numeric_limits<unsigned>::max();
};

// PuTTY's answer to DA2, the same in every release: 0;136;0.
constexpr SecondaryIdentity kPutty{0, 136, 136};

// A terminal as it names itself: by the start of its XTVERSION text, or by its DA2.
struct KnownTerminal {
  std::string_view versionPrefix;  // empty: not told by XTVERSION
  std::optional<SecondaryIdentity> secondary;
  std::string_view evidence;
};
constexpr KnownTerminal kDirectColorTerminals[] = {
    {"XTerm(", SecondaryIdentity{41, 282},
     "xterm: direct colour since patch 282; xterm 379 answers XTVERSION XTerm(379) and DA2 "
     "41;379;0 (its VT420 identity and the patch number)"},
    {"", SecondaryIdentity{85, 0},
     "rxvt-unicode: 24-bit colour since 9.22; 9.30 answers DA2 85;95;0 ('U' and a fixed number) "
     "and neither XTVERSION nor DECRQSS"},
    {"", SecondaryIdentity{65, 3600},
     "VTE (GNOME Terminal, xfce4-terminal): 24-bit colour since 0.36; 0.70.6 answers DA2 65;7006;1 "
     "and no XTVERSION"},
    {"", kPutty,
     "PuTTY (pterm): 0.78 shows SGR 38;2 exactly and answers DA2 0;136;0, a fixed "
     "number of its own, DA1 ?6c and the position reports, nothing else of the batch, and sets "
     "TERM=xterm"},
    {"", SecondaryIdentity{64, 0, 0},
     "zutty: 0.14 shows SGR 38;2 exactly and answers DA2 64;0;0 (a VT520 with no firmware number), "
     "DECRQSS of SGR as invalid and DA1 ?64;1;9;15;21;22c, and sets TERM=xterm-256color"},
    {"", SecondaryIdentity{0, 276, 276},
     "xterm.js: shows SGR 38;2 exactly, in web pages that often set no COLORTERM; 6.0.0 "
     "answers DA2 0;276;0 (xterm's patch 276 as a VT100), DECRQSS of SGR without its colours and "
     "DA1 ?1;2c. xterm itself names itself 41, and had no direct colour at patch 276"},
    {"kitty(", std::nullopt, "kitty: 24-bit colour in every release; 0.26.5 answers XTVERSION kitty(0.26.5)"},
    {"Konsole", std::nullopt, "konsole: XTVERSION Konsole version; 24-bit colour since its 2.x releases"},
    {"WezTerm", std::nullopt, "WezTerm: XTVERSION WezTerm version; 24-bit colour in every release"},
    {"foot(", std::nullopt, "foot: XTVERSION foot(version); 24-bit colour in every release"},
    {"tmux ", std::nullopt,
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

bool Is(const SecondaryIdentity& known, const TerminalReport& report) {
  return report.secondary && report.secondary->id == known.id && report.secondary->version >= known.firstVersion &&
         report.secondary->version <= known.lastVersion;
}

// The Linux console: TERM linux and its kin (linux-16color, linux-c, linux2.6, ...), and its
// primary attributes, those of a VT102 alone, for where it is reached under another TERM. st
// answers them too and shows bold colours 0-7 bright as well, so the rule holds there.
constexpr std::string_view kLinuxConsoleTerm = "linux";
constexpr std::string_view kLinuxConsolePrimary = "6";

bool Names(const KnownTerminal& known, const TerminalReport& report) {
  if (!known.versionPrefix.empty() && report.version.starts_with(known.versionPrefix)) return true;
  return known.secondary && Is(*known.secondary, report);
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

bool KnownToSendCtrlCursorKeysAsCsi(const TerminalReport& report) { return Is(kPutty, report); }

bool KnownToBrightenByBold(const TerminalReport& report, std::string_view term) {
  return term.starts_with(kLinuxConsoleTerm) || (report.answered && report.primary == kLinuxConsolePrimary);
}

}  // namespace crt::console
