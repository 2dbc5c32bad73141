#pragma once
// UTF-8 decoded one byte at a time, as keys arrive: the host's strict decoding, with the bytes of
// a character that has begun held until it is complete.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/host/utf8.h"

namespace crt::keyboard {

class Utf8Decoder {
 public:
  enum class Result {
    kCharacter,  // a character is complete: Character() gives it
    kNeedMore,   // the byte began or continued a character
    kInvalid,    // the byte cannot begin a character and is dropped
    kBroken,     // the byte cannot continue the pending character: that is dropped, and the byte
                 // is still to be taken on its own
  };

  // Pre: the byte is 0x80 or above, or a character is pending.
  Result Feed(std::uint8_t byte);
  char32_t Character() const { return character_; }
  bool Pending() const { return held_ > 0; }
  void Reset() { held_ = 0; }

 private:
  std::array<char, host::kLongestUtf8> bytes_{};
  std::size_t held_ = 0;
  char32_t character_ = 0;
};

}  // namespace crt::keyboard
