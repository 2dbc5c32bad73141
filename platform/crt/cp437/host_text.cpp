/*
 * Converts text between UTF-8 and code page 437, in both directions. Decoding works on a buffer
 * kept between calls: each piece is appended, whole sequences are turned into single bytes, and an
 * unfinished sequence at the end waits for the next piece. Bytes that are not valid UTF-8 pass
 * through unchanged. After the last piece, Finish must be called to get a tail still held.
 * Encoding keeps no state.
 */
#include "platform/crt/cp437/host_text.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/crt/cp437/cp437.h"

namespace crt::cp437 {
namespace {

// The length of the UTF-8 sequence that starts with the byte, 0 when it cannot start one.
std::size_t SequenceLength(unsigned char lead) {
  // C0 and C1 could only start overlong forms, and F5 upwards only characters above 10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character of a complete sequence, or nothing when it is overlong, a surrogate or too large.
std::optional<char32_t> CharacterOf(std::string_view sequence) {
  // Both tables are indexed by the sequence's length, which must be 2 to 4. E2 94 80 gives 2, then
  // 94, then 2500 hex; E0 80 80 gives 0, below 800 hex, and is refused as overlong.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  const std::size_t length = sequence.size();
  char32_t character = static_cast<unsigned char>(sequence[0]) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) {
    character = character << 6 | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  }
  if (character < kSmallest[length] || character > 0x10FFFF ||
      (character >= 0xD800 && character <= 0xDFFF)) {
    return std::nullopt;
  }
  return character;
}

}  // namespace

std::string HostTextDecoder::Decode(std::string_view bytes) {
  pending_.append(bytes);
  std::string shown;
  std::size_t i = 0;
  while (i < pending_.size()) {
    const auto lead = static_cast<unsigned char>(pending_[i]);
    const std::size_t length = SequenceLength(lead);
    if (length == 0) {
      shown += pending_[i++];
      continue;
    }
    std::size_t have = 1;
    while (have < length && i + have < pending_.size() &&
           IsContinuation(static_cast<unsigned char>(pending_[i + have]))) {
      ++have;
    }
    // Waits only if the input ran out; a sequence broken off by another byte is invalid now.
    if (have < length && i + have == pending_.size()) break;  // the rest comes with the next piece
    const std::optional<char32_t> character =
        have == length ? CharacterOf(std::string_view(pending_).substr(i, length)) : std::nullopt;
    if (!character) {
      // Only the lead byte is passed on, so the bytes after it are examined afresh: E2 41 yields
      // E2, then the letter A.
      shown += pending_[i++];
      continue;
    }
    const std::optional<std::uint8_t> code = FromUnicode(*character);
    lossy_ = lossy_ || !code;
    shown += code ? static_cast<char>(*code) : missing_;
    i += length;
  }
  // At most three bytes stay behind.
  pending_.erase(0, i);
  return shown;
}

std::string HostTextDecoder::Finish() { return std::exchange(pending_, {}); }

std::string FromHostText(std::string_view utf8, char missing) {
  HostTextDecoder decoder(missing);
  std::string text = decoder.Decode(utf8);
  return text + decoder.Finish();
}

std::string ToHostText(std::string_view cp437) {
  std::string utf8;
  for (const char c : cp437) {
    const auto code = static_cast<unsigned char>(c);
    // Codes below 80 hex bypass the table, so control characters such as line feeds stay
    // themselves.
    const char32_t character = code < 0x80 ? code : kToUnicode[code];
    if (character < 0x80) {
      utf8 += static_cast<char>(character);
    } else if (character < 0x800) {
      utf8 += static_cast<char>(0xC0 | (character >> 6));
      utf8 += static_cast<char>(0x80 | (character & 0x3F));
    } else {
      // Three bytes are the longest form written, so the table's characters must lie below 10000
      // hex.
      utf8 += static_cast<char>(0xE0 | (character >> 12));
      utf8 += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (character & 0x3F));
    }
  }
  return utf8;
}

}  // namespace crt::cp437
