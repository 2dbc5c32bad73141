#pragma once
// The keyboard: keys from the console, decoded to the PC's codes.
#include "platform/crt/console/console.h"

namespace crt::keyboard {

// Waits for a key from the console, the facility's one: an extended key gives 0, then its scan
// code at the next call, at once. A terminal that hangs up ends the program in the wait.
char ReadKey(console::Console& console);

}  // namespace crt::keyboard
