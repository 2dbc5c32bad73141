/*
 * Converts text between UTF-8 and code page 437. Decoding appends each piece to the held-back
 * bytes, consumes what is complete and keeps the remainder for the next call, so Finish must
 * follow the last piece or a cut-off character is lost.
 */
#include "platform/host/host_text.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/host/cp437.h"
#include "platform/host/utf8.h"

namespace host::cp437 {
namespace {

constexpr unsigned char kFirstNonAscii = 0x80;

}  // namespace

std::string HostTextDecoder::Decode(std::string_view bytes) {
  pending_.append(bytes);
  std::string shown;
  std::size_t i = 0;
  while (i < pending_.size()) {
    // ASCII is the same in both; so is a byte that is not UTF-8, being taken for code page 437.
    if (static_cast<unsigned char>(pending_[i]) < kFirstNonAscii) {
      shown += pending_[i++];
      continue;
    }
    const Utf8Start start = DecodeUtf8(std::string_view(pending_).substr(i));
    if (start.kind == Utf8Start::Kind::kIncomplete) break;  // the rest comes with the next piece
    if (start.kind == Utf8Start::Kind::kInvalid) {
      passedBytes_ = true;
      // Only one byte is passed, so the next one gets its own chance to begin a character.
      shown += pending_[i++];
      continue;
    }
    const std::optional<std::uint8_t> code = FromUnicode(start.character);
    lossy_ = lossy_ || !code;
    shown += code ? static_cast<char>(*code) : missing_;
    i += start.length;
  }
  // With "é" split as C3 and A9, the first call keeps C3 and returns nothing; the second returns
  // 0x82.
  pending_.erase(0, i);
  return shown;
}

std::string HostTextDecoder::Finish() {
  // Tested before the exchange below empties the held bytes.
  passedBytes_ = passedBytes_ || !pending_.empty();
  return std::exchange(pending_, {});
}

std::string FromHostText(std::string_view utf8, char missing) {
  HostTextDecoder decoder(missing);
  std::string text = decoder.Decode(utf8);
  return text + decoder.Finish();
}

std::string ToHostText(std::string_view cp437) {
  std::string utf8;
  for (const char c : cp437) {
    const auto code = static_cast<unsigned char>(c);
    AppendUtf8(code < kFirstNonAscii ? code : kToUnicode[code], utf8);
  }
  return utf8;
}

}  // namespace host::cp437
