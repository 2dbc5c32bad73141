#include "platform/runtime/checks.h"

#include <limits>

#include "platform/runtime/runtime.h"

namespace rt {
namespace {

// The value as the receiver holds it, or the run-time stop with the code at the place given.
template <class Receiver>
Receiver Narrow(std::int64_t value, int code, const void* place) {
  if (value < std::numeric_limits<Receiver>::min() || value > std::numeric_limits<Receiver>::max()) {
    RunError(code, place);
  }
  return static_cast<Receiver>(value);
}

}  // namespace

// Each check names its caller's return address as the place, so every failing call site has a
// place of its own.

std::int16_t Add16(std::int16_t a, std::int16_t b) {
  return Narrow<std::int16_t>(std::int64_t{a} + b, kArithmeticOverflow, __builtin_return_address(0));
}

std::int16_t Sub16(std::int16_t a, std::int16_t b) {
  return Narrow<std::int16_t>(std::int64_t{a} - b, kArithmeticOverflow, __builtin_return_address(0));
}

std::int16_t Mul16(std::int16_t a, std::int16_t b) {
  return Narrow<std::int16_t>(std::int64_t{a} * b, kArithmeticOverflow, __builtin_return_address(0));
}

std::uint16_t MulU16(std::uint16_t a, std::uint16_t b) {
  return Narrow<std::uint16_t>(std::int64_t{a} * b, kArithmeticOverflow, __builtin_return_address(0));
}

std::uint8_t ToByte(std::int32_t value) {
  return Narrow<std::uint8_t>(value, kRangeError, __builtin_return_address(0));
}

std::int16_t ToInt16(std::int32_t value) {
  return Narrow<std::int16_t>(value, kRangeError, __builtin_return_address(0));
}

}  // namespace rt
