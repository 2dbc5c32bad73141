#pragma once
// Key names to the bytes that xterm sends for them.
#include <string>
#include <string_view>

namespace harness {

// The bytes that xterm sends for a named key, for example "F1" (SS3 P), "Shift-F5" (CSI 15;2~),
// "Ctrl-Left" (CSI 1;5D), "Alt-x" (Esc x), "Ctrl-C" (3), "Shift-Tab" (CSI Z).
// Names: F1-F12, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, Esc, Enter (CR), Tab,
// Backspace (DEL, 127), Space, or one character; any of "Shift-", "Ctrl-", "Alt-" before it, in
// any order. Ctrl- goes with a letter or one of @[\]^_ only, Shift- with a named key only.
// Throws std::invalid_argument for any other name.
std::string KeyBytes(std::string_view name);

}  // namespace harness
