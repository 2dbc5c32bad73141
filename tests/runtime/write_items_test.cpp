// The rules of formatted writing, one row per rule, read back through a channel of the test's own.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "platform/runtime/short_string.h"
#include "platform/runtime/write.h"
#include "tests/runtime/capture_opener.h"

namespace rt {
namespace {

// Each test writes through one open channel to a capture that counts as a device, so the text of a
// statement can be read as soon as the statement ends.
class WriteItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LastIoResult();
    BindTo(channel_, capture_);
    OpenWrite(channel_);
  }
  void TearDown() override { Close(channel_); }

  template <class... Items>
  std::string Written(const Items&... items) {
    // Drops what earlier statements passed on, so that the result is the text of this one alone.
    capture_.pieces.clear();
    Write(channel_, items...);
    return capture_.Text();
  }

  // Declared before the channel that is bound to it, so that it is destroyed after it.
  testing::CaptureOpener capture_;
  TextChannel channel_;
};

struct TextCase {
  const char* text;
  int width;
  const char* expected;
};

TEST_F(WriteItemsTest, TextIsRightAlignedAndNeverCut) {
  // clang-format off
  const TextCase cases[] = {
      {"abc", 0, "abc"},     {"abc", -5, "abc"},    {"abc", 5, "  abc"},
      {"abc", 3, "abc"},     {"abcdef", 2, "abcdef"}, {"", 3, "   "},
      {"", 0, ""},           {"x", 1, "x"},
  };
  // clang-format on
  for (const TextCase& c : cases) {
    // The width is a minimum: "abc" at 5 gets 5 - 3 = 2 blanks in front, and "abcdef" at 2 gets
    // none and stays whole.
    EXPECT_EQ(Written(Width(std::string_view(c.text), c.width)), c.expected)
        << "text \"" << c.text << "\" width " << c.width;
  }
}

TEST_F(WriteItemsTest, ShortStringsAreTexts) {
  const ShortString<12> name = "README.TXT";
  EXPECT_EQ(Written(Width(name, 12)), "  README.TXT");
}

TEST_F(WriteItemsTest, CharacterIsPrecededByWidthLessOneBlanks) {
  EXPECT_EQ(Written('x'), "x");
  EXPECT_EQ(Written(Width('x', 0)), "x");
  EXPECT_EQ(Written(Width('x', -3)), "x");
  EXPECT_EQ(Written(Width('x', 1)), "x");
  EXPECT_EQ(Written(Width('x', 4)), "   x");
  // A code above 127 goes out as its single byte, 0xC4, and not as a multi-byte sequence.
  EXPECT_EQ(Written(Width(Chr(196), 2)), std::string(" \xC4"));
}

struct IntegerCase {
  std::int32_t value;
  int width;
  const char* expected;
};

TEST_F(WriteItemsTest, IntegersAreSignedDecimalWithoutLeadingZeros) {
  // The sign counts towards the width, so -7 at 4 gets two blanks. INT32_MIN has a row of its own
  // because its magnitude, 2147483648, does not fit in the type and cannot be had by plain
  // negation.
  const IntegerCase cases[] = {
      {0, 0, "0"},
      {7, 2, " 7"},
      {-7, 0, "-7"},
      {-7, 4, "  -7"},
      {1999, 4, "1999"},
      {12345, 2, "12345"},
      {INT32_MAX, 0, "2147483647"},
      {INT32_MIN, 0, "-2147483648"},
      {INT32_MIN, 12, " -2147483648"},
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(Written(Width(c.value, c.width)), c.expected) << c.value << " width " << c.width;
  }
}

TEST_F(WriteItemsTest, NarrowIntegersAreWrittenByValue) {
  // The 8-bit value must come out as the number 200 and not as a character. Nothing separates
  // items, so the three numbers run together.
  EXPECT_EQ(Written(std::uint8_t{200}, std::int16_t{-32768}, std::uint16_t{65535}), "200-3276865535");
}

TEST_F(WriteItemsTest, TruthValuesAreWrittenLikeTexts) {
  EXPECT_EQ(Written(true), "TRUE");
  EXPECT_EQ(Written(false), "FALSE");
  EXPECT_EQ(Written(Width(true, 6), Width(false, 6)), "  TRUE FALSE");
  EXPECT_EQ(Written(Width(false, 3)), "FALSE");
}

TEST_F(WriteItemsTest, WidePaddingIsWrittenWhole) {
  // The 197 blanks are more than the channel's 128-byte buffer holds, so the padding has to
  // continue across a full buffer.
  const std::string written = Written(Width("end", 200));
  EXPECT_EQ(written, std::string(197, ' ') + "end");
}

TEST_F(WriteItemsTest, ItemsFollowEachOtherAndLineEndIsCrLf) {
  capture_.pieces.clear();
  WriteLn(channel_, "   ", Width(2024, 4), "-", Width(3, 2), Width("......", 10), "   err=", 0);
  EXPECT_EQ(capture_.Text(), "   2024- 3    ......   err=0\r\n");
}

}  // namespace
}  // namespace rt
