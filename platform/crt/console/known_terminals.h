#pragma once
// Terminals known for what their terminfo entries do not say, told by what they answer about
// themselves or, where they answer nothing that names them, by their TERM.
#include <string_view>

#include "platform/crt/console/terminal_query.h"

namespace crt::console {

// True when XTVERSION or the secondary device attributes name a terminal that shows 24-bit
// colour as it is set, or TERM names one that answers nothing of the kind.
bool KnownToShowDirectColor(const TerminalReport& report, std::string_view term);

// True when the answers, or the DVTM variable that dvtm gives its windows, name a terminal that
// erases in its default colours, whatever the entry of the TERM that it is given says of erasing
// in the current background (bce).
bool KnownToEraseInDefaultColours(const TerminalReport& report, bool dvtmWindow);

// True when the answers name PuTTY, which in keypad transmit mode sends the cursor keys as SS3
// A to D and, with Ctrl, as CSI A to D, the plain keys' strings outside that mode.
bool KnownToSendCtrlCursorKeysAsCsi(const TerminalReport& report);

// True where TERM or the primary attributes name the Linux console, which shows bold as bright
// and keeps it until SGR 22 or 0 (see BrightForeground).
bool KnownToBrightenByBold(const TerminalReport& report, std::string_view term);

}  // namespace crt::console
