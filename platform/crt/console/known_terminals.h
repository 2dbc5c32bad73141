#pragma once
// Terminals that show 24-bit colour as it is set, told by what they answer about themselves.
#include "platform/crt/console/terminal_query.h"

namespace crt::console {

// True when XTVERSION or the secondary device attributes name such a terminal.
bool KnownToShowDirectColor(const TerminalReport& report);

}  // namespace crt::console
