/*
 * Converts between code points and UTF-8 by shifting and masking. The encoder appends to the
 * caller's string, and the decoder walks its input once from the front. Neither reports an error:
 * the decoder puts U+FFFD in its result and goes on.
 */
#include "harness/utf8.h"

#include <cstdint>

namespace harness {

void AppendUtf8(std::string& out, char32_t ch) {
  const auto c = static_cast<std::uint32_t>(ch);
  auto put = [&out](std::uint32_t byte) { out.push_back(static_cast<char>(byte)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

std::u32string DecodeUtf8(std::string_view text) {
  constexpr char32_t kReplacement = U'\uFFFD';
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    std::uint32_t value = 0;
    if (lead < 0x80) {
      value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, value = lead & 0x07;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // The last continuation byte must lie inside the text. For a final E2 82, extra is 2 and i + 2
    // equals the size, so the loop below never reads past the end.
    bool good = i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; good && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      good = (next & 0xC0) == 0x80;
      value = (value << 6) | (next & 0x3F);
    }
    // Only the lead byte is skipped, so the bytes after it are read afresh: E2 followed by "A"
    // gives U+FFFD and then "A".
    if (!good) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    out.push_back(static_cast<char32_t>(value));
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

}  // namespace harness
