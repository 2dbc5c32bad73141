#include "platform/crt/keyboard/utf8_decoder.h"

namespace crt::keyboard {

namespace {

constexpr std::uint8_t kContinuationLow = 0x80;
constexpr std::uint8_t kContinuationHigh = 0xBF;
constexpr std::uint8_t kContinuationBits = 0x3F;

// The lead bytes (RFC 3629, table 3-7 of the Unicode standard): how many continuation bytes
// follow, which bits of the lead count, and the range of the first continuation byte.
struct LeadRow {
  std::uint8_t first, last;
  int continuationBytes;
  std::uint8_t valueBits;
  std::uint8_t low, high;
};
constexpr LeadRow kLeads[] = {
    // lead range  follow  bits  1st continuation
    {0xC2, 0xDF,   1,      0x1F, 0x80, 0xBF},  // C0 and C1 would only begin overlong forms
    {0xE0, 0xE0,   2,      0x0F, 0xA0, 0xBF},  // below A0: overlong
    {0xE1, 0xEC,   2,      0x0F, 0x80, 0xBF},
    {0xED, 0xED,   2,      0x0F, 0x80, 0x9F},  // above 9F: surrogates
    {0xEE, 0xEF,   2,      0x0F, 0x80, 0xBF},
    {0xF0, 0xF0,   3,      0x07, 0x90, 0xBF},  // below 90: overlong
    {0xF1, 0xF3,   3,      0x07, 0x80, 0xBF},
    {0xF4, 0xF4,   3,      0x07, 0x80, 0x8F},  // above 8F: beyond U+10FFFF
};

}  // namespace

Utf8Decoder::Result Utf8Decoder::Feed(std::uint8_t byte) {
  if (remaining_ > 0) {
    if (byte < low_ || byte > high_) {
      remaining_ = 0;
      return Result::kBroken;
    }
    character_ = (character_ << 6) | (byte & kContinuationBits);
    low_ = kContinuationLow;
    high_ = kContinuationHigh;
    return --remaining_ == 0 ? Result::kCharacter : Result::kNeedMore;
  }
  for (const LeadRow& lead : kLeads) {
    if (byte >= lead.first && byte <= lead.last) {
      character_ = byte & lead.valueBits;
      remaining_ = lead.continuationBytes;
      low_ = lead.low;
      high_ = lead.high;
      return Result::kNeedMore;
    }
  }
  return Result::kInvalid;
}

}  // namespace crt::keyboard
