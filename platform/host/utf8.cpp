#include "platform/host/utf8.h"

#include <cstdint>

namespace host {
namespace {

// A continuation byte, 10xxxxxx: its range, and the six bits of the value that it carries.
struct ContinuationForm {
  std::uint8_t low, high;
  std::uint8_t valueBits;
  int bitCount;
};
constexpr ContinuationForm kContinuation{0x80, 0xBF, 0x3F, 6};

// The lead bytes (RFC 3629, table 3-7 of the Unicode standard): how many continuation bytes
// follow, which bits of the lead count, and the range of the first continuation byte.
struct LeadRow {
  std::uint8_t first, last;
  std::size_t continuationBytes;
  std::uint8_t valueBits;
  std::uint8_t low, high;
};
// clang-format off
constexpr LeadRow kLeads[] = {
    // lead range  follow  bits  1st continuation
    {0x00, 0x7F,   0,      0x7F, 0x80, 0xBF},  // ASCII
    {0xC2, 0xDF,   1,      0x1F, 0x80, 0xBF},  // C0 and C1 would only begin overlong forms
    {0xE0, 0xE0,   2,      0x0F, 0xA0, 0xBF},  // below A0: overlong
    {0xE1, 0xEC,   2,      0x0F, 0x80, 0xBF},
    {0xED, 0xED,   2,      0x0F, 0x80, 0x9F},  // above 9F: surrogates
    {0xEE, 0xEF,   2,      0x0F, 0x80, 0xBF},
    {0xF0, 0xF0,   3,      0x07, 0x90, 0xBF},  // below 90: overlong
    {0xF1, 0xF3,   3,      0x07, 0x80, 0xBF},
    {0xF4, 0xF4,   3,      0x07, 0x80, 0x8F},  // above 8F: beyond U+10FFFF
};
// clang-format on

// The forms by length: the largest character each holds and the marks of its lead byte.
struct EncodingRow {
  char32_t largest;
  std::uint8_t leadMark;
};
constexpr EncodingRow kEncodings[] = {{0x7F, 0x00}, {0x7FF, 0xC0}, {0xFFFF, 0xE0}, {0x10FFFF, 0xF0}};

const LeadRow* LeadOf(std::uint8_t byte) {
  for (const LeadRow& lead : kLeads) {
    if (byte >= lead.first && byte <= lead.last) return &lead;
  }
  return nullptr;
}

}  // namespace

std::size_t EncodeUtf8(char32_t character, std::array<char, kLongestUtf8>& out) {
  std::size_t length = 1;
  while (length < kLongestUtf8 && character > kEncodings[length - 1].largest) ++length;
  for (std::size_t i = length - 1; i > 0; --i) {
    out[i] = static_cast<char>(kContinuation.low | (character & kContinuation.valueBits));
    character >>= kContinuation.bitCount;
  }
  out[0] = static_cast<char>(kEncodings[length - 1].leadMark | character);
  return length;
}

void AppendUtf8(char32_t character, std::string& out) {
  std::array<char, kLongestUtf8> bytes{};
  out.append(bytes.data(), EncodeUtf8(character, bytes));
}

Utf8Start DecodeUtf8(std::string_view bytes) {
  const LeadRow* lead = LeadOf(static_cast<std::uint8_t>(bytes[0]));
  if (lead == nullptr) return {Utf8Start::Kind::kInvalid, 0, 1};
  char32_t character = static_cast<std::uint8_t>(bytes[0]) & lead->valueBits;
  std::uint8_t low = lead->low;
  std::uint8_t high = lead->high;
  for (std::size_t i = 1; i <= lead->continuationBytes; ++i) {
    if (i == bytes.size()) return {Utf8Start::Kind::kIncomplete, 0, i};
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte < low || byte > high) return {Utf8Start::Kind::kInvalid, 0, i};
    character = character << kContinuation.bitCount | (byte & kContinuation.valueBits);
    low = kContinuation.low;
    high = kContinuation.high;
  }
  return {Utf8Start::Kind::kCharacter, character, lead->continuationBytes + 1};
}

}  // namespace host
