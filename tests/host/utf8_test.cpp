// The one UTF-8 codec: what a text begins with, for good, cut short and malformed bytes, and the
// encoder at the boundaries of each length.
#include "platform/host/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

using Kind = Utf8Start::Kind;

struct StartRow {
  std::string_view bytes;
  Kind kind;
  std::size_t length;
  char32_t character;  // of kCharacter
};

TEST(DecodeUtf8, GivesTheCharacterOrSaysWhatIsWrong) {
  const StartRow rows[] = {
      {"A", Kind::kCharacter, 1, U'A'},
      {"\xc3\xa9x", Kind::kCharacter, 2, U'é'},
      {"\xe2\x96\x91", Kind::kCharacter, 3, U'░'},
      {"\xf0\x9f\x98\x80", Kind::kCharacter, 4, U'\U0001F600'},
      {"\xf4\x8f\xbf\xbf", Kind::kCharacter, 4, U'\U0010FFFF'},
      {"\xef\xbf\xbf", Kind::kCharacter, 3, U'\uFFFF'},
      {"\xc3", Kind::kIncomplete, 1, 0},
      {"\xf0\x9f\x98", Kind::kIncomplete, 3, 0},
      {"\x80", Kind::kInvalid, 1, 0},              // a stray continuation byte
      {"\xff", Kind::kInvalid, 1, 0},              // never in UTF-8
      {"\xc0\xaf", Kind::kInvalid, 1, 0},          // overlong '/': C0 begins nothing
      {"\xe0\x80\xaf", Kind::kInvalid, 1, 0},      // overlong in three bytes
      {"\xf0\x8f\xbf\xbf", Kind::kInvalid, 1, 0},  // overlong in four bytes
      {"\xed\xa0\x80", Kind::kInvalid, 1, 0},      // a surrogate
      {"\xf4\x90\x80\x80", Kind::kInvalid, 1, 0},  // beyond U+10FFFF
      {"\xe2\x96"
       "A",
       Kind::kInvalid, 2, 0},  // cut short: the byte that cut it is not taken
      {"\xf0\x9f\x98\xc3", Kind::kInvalid, 3, 0},
  };
  for (const StartRow& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::string(row.bytes)));
    const Utf8Start start = DecodeUtf8(row.bytes);
    EXPECT_EQ(start.kind, row.kind);
    EXPECT_EQ(start.length, row.length);
    if (row.kind == Kind::kCharacter) {
      EXPECT_EQ(start.character, row.character);
    }
  }
}

TEST(EncodeUtf8, WritesEachLengthUpToItsLargestCharacterAndDecodesBack) {
  // clang-format off
  const std::pair<char32_t, std::string_view> rows[] = {
      {U'\0', std::string_view("\0", 1)}, {0x7F, "\x7f"},         {0x80, "\xc2\x80"},
      {0x7FF, "\xdf\xbf"},                {0x800, "\xe0\xa0\x80"}, {0xFFFF, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
  };
  // clang-format on
  for (const auto& [character, bytes] : rows) {
    SCOPED_TRACE(static_cast<unsigned>(character));
    std::string out = "<";
    AppendUtf8(character, out);
    EXPECT_EQ(out, std::string("<").append(bytes));
    const Utf8Start back = DecodeUtf8(bytes);
    EXPECT_EQ(back.kind, Kind::kCharacter);
    EXPECT_EQ(back.character, character);
    EXPECT_EQ(back.length, bytes.size());
  }
}

}  // namespace
}  // namespace host
