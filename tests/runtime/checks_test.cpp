// Checked arithmetic inside the receivers' ranges: the boundaries give the plain result. The
// failing side stops the program and is run in a process of its own (runtime_stop_test.cpp).
#include "platform/runtime/checks.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace rt {
namespace {

TEST(ChecksTest, SignedResultsUpToTheBoundaries) {
  struct Case {
    std::int16_t (*check)(std::int16_t, std::int16_t);
    const char* name;
    std::int16_t a, b, expected;
  };
  // clang-format off
  const Case cases[] = {
      {Add16, "Add16", 32766, 1, 32767},     {Add16, "Add16", -32767, -1, -32768},
      {Add16, "Add16", 24, 1, 25},           {Sub16, "Sub16", -32767, 1, -32768},
      {Sub16, "Sub16", 32767, -0, 32767},    {Sub16, "Sub16", -1, -32768, 32767},
      {Mul16, "Mul16", 181, 181, 32761},     {Mul16, "Mul16", -256, 128, -32768},
      {Mul16, "Mul16", -1, -32767, 32767},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(c.check(c.a, c.b), c.expected) << c.name << "(" << c.a << ", " << c.b << ")";
  }
}

TEST(ChecksTest, UnsignedProductUpToItsBoundary) {
  EXPECT_EQ(MulU16(255, 257), 65535);
  EXPECT_EQ(MulU16(65535, 1), 65535);
  EXPECT_EQ(MulU16(0, 65535), 0);
}

TEST(ChecksTest, RangeChecksPassTheirWholeRange) {
  EXPECT_EQ(ToByte(0), 0);
  EXPECT_EQ(ToByte(255), 255);
  EXPECT_EQ(ToInt16(-32768), -32768);
  EXPECT_EQ(ToInt16(32767), 32767);
}

}  // namespace
}  // namespace rt
