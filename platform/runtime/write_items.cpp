#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/runtime/write.h"

namespace rt::detail {
namespace {

// Padding goes out in slices of this run of blanks, however wide the field.
constexpr std::string_view kBlanks = "                                ";

void PutBlanks(TextChannel& channel, int count) {
  while (count > 0) {
    const std::size_t slice = std::min(static_cast<std::size_t>(count), kBlanks.size());
    PutText(channel, kBlanks.substr(0, slice));
    count -= static_cast<int>(slice);
  }
}

// The blanks that right-align an item of the given length; none when it fills the field.
int PaddingFor(std::size_t length, int width) {
  if (width <= 0 || length >= static_cast<std::size_t>(width)) return 0;
  return width - static_cast<int>(length);
}

}  // namespace

void PutTextItem(TextChannel& channel, std::string_view text, int width) {
  PutBlanks(channel, PaddingFor(text.size(), width));
  PutText(channel, text);
}

void PutCharItem(TextChannel& channel, char c, int width) { PutTextItem(channel, std::string_view(&c, 1), width); }

void PutIntegerItem(TextChannel& channel, std::int32_t value, int width) {
  char digits[std::numeric_limits<std::int32_t>::digits10 + 2];  // sign and every digit
  const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
  (void)error;  // the array holds every 32-bit value
  PutTextItem(channel, std::string_view(digits, static_cast<std::size_t>(end - digits)), width);
}

void PutTruthItem(TextChannel& channel, bool value, int width) {
  PutTextItem(channel, value ? "TRUE" : "FALSE", width);
}

}  // namespace rt::detail
