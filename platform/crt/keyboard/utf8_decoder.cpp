/*
 * Has the host decoder judge the held bytes afresh after each new one, and empties them unless
 * they are incomplete.
 */
#include "platform/crt/keyboard/utf8_decoder.h"

#include <string_view>

namespace crt::keyboard {

Utf8Decoder::Result Utf8Decoder::Feed(std::uint8_t byte) {
  bytes_[held_++] = static_cast<char>(byte);
  const host::Utf8Start start = host::DecodeUtf8(std::string_view(bytes_.data(), held_));
  switch (start.kind) {
    case host::Utf8Start::Kind::kIncomplete:
      return Result::kNeedMore;
    case host::Utf8Start::Kind::kCharacter:
      held_ = 0;
      character_ = start.character;
      return Result::kCharacter;
    case host::Utf8Start::Kind::kInvalid:
      break;
  }
  // held_ counts this byte too: 0xC3 then 0x41 makes 2, broken; a lone 0xFF makes 1, invalid.
  const bool broken = held_ > 1;
  held_ = 0;
  return broken ? Result::kBroken : Result::kInvalid;
}

}  // namespace crt::keyboard
