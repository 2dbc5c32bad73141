#pragma once
// The keyboard: keys from the console, decoded to the PC's codes.
#include "platform/crt/console/console.h"

namespace crt::keyboard {

// Waits for a key from the console, the facility's one: an extended key gives 0, then its scan
// code at the next call, at once. A terminal that hangs up ends the program in the wait.
char ReadKey(console::Console& console);

// True when the rest of a key read is already decoded (an extended key's scan code): the next
// ReadKey gives it without waiting, so the screen need not be brought up to date before it.
bool KeyWaiting(console::Console& console);

}  // namespace crt::keyboard
