/*
 * Runs HexStr over a table of values and digit counts, comparing each result with the digits
 * expected.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frame/core/key_echo.h"

namespace {

TEST(HexStrTest, DigitsOfTheLowBits) {
  // clang-format off
  const struct {
    std::int32_t value;
    // 300 is hex 12C, so a count of 2 keeps the low 2C.
    std::int16_t count;
    const char* digits;
  } kCases[] = {
      {255, 2, "FF"},     {10, 2, "0A"},          {300, 2, "2C"}, {300, 8, "0000012C"},
      {300, 12, "0000012C"}, {300, 0, ""},        {300, -5, ""},  {-1, 4, "FFFF"},
      {-1, 8, "FFFFFFFF"}, {INT32_MIN, 8, "80000000"}, {0x1234, 1, "4"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    EXPECT_EQ(std::string(HexStr(c.value, c.count).view()), c.digits) << c.value << " with " << c.count;
  }
}

}  // namespace
