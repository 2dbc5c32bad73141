#pragma once
// The program-wide variables and channels. Start-up sets them once; everything else reads them.
#include <cstdint>

#include "platform/runtime/text_channel.h"

extern std::int16_t screenWidth;   // the BIOS column count
extern std::int16_t screenHeight;  // the BIOS last-row number plus 1
extern bool inputPiping;           // standard input is not the console as inherited
extern bool outputPiping;          // standard output is not the console as inherited

// Menus and screen reports: the console device, which always reaches the screen.
extern rt::TextChannel ConsoleOut;
// Test results and key echoes: the screen writer, or the redirection target.
using rt::StdIn;
using rt::StdOut;

inline constexpr char kEsc = 27;
// Carriage return and line feed as a text of its own, written before menu items.
inline constexpr const char* kCrLf = "\r\n";
