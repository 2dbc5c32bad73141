#pragma once
// The keyboard: keys from the console, decoded to the PC's codes.

namespace crt::keyboard {

// Waits for a key; an extended key gives 0, then its scan code at the next call, at once.
char ReadKey();

}  // namespace crt::keyboard
