#pragma once
// Checked arithmetic with the old system's run-time errors: a signed 16-bit result that overflows
// stops the program with 215, a value outside the range of what receives it with 201. Each check
// stops at the place of its caller, so the message names the check that failed.
#include <cstdint>

namespace rt {

inline constexpr int kRangeError = 201;
inline constexpr int kStackOverflow = 202;
inline constexpr int kArithmeticOverflow = 215;

// Signed 16-bit arithmetic; 215 on overflow.
[[gnu::noinline]] std::int16_t Add16(std::int16_t a, std::int16_t b);
[[gnu::noinline]] std::int16_t Sub16(std::int16_t a, std::int16_t b);
[[gnu::noinline]] std::int16_t Mul16(std::int16_t a, std::int16_t b);
// Unsigned 16-bit product; 215 on overflow.
[[gnu::noinline]] std::uint16_t MulU16(std::uint16_t a, std::uint16_t b);

// Range checks of an assignment or a byte argument; 201 when the value does not fit.
[[gnu::noinline]] std::uint8_t ToByte(std::int32_t value);
[[gnu::noinline]] std::int16_t ToInt16(std::int32_t value);

}  // namespace rt
