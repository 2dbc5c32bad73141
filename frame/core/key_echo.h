#pragma once
// The key echo and the hexadecimal digits that menus and tests share.
#include <array>
#include <cstdint>

#include "platform/runtime/short_string.h"

inline constexpr std::array<char, 16> hexDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                   '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

// Waits for a key, echoes it with its code to StdOut and returns it; an extended key returns its
// second code, after ">> ".
char ReadKeyEcho();

// The low 4 × count bits of the value as count upper-case digits (count capped at 8; 0 or less
// gives the empty text).
rt::String HexStr(std::int32_t value, std::int16_t count);
