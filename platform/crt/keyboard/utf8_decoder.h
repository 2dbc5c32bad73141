#pragma once
// UTF-8 decoded one byte at a time, strictly: overlong forms, surrogates, code points above
// U+10FFFF and stray continuation bytes are invalid.
#include <cstdint>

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
  bool Pending() const { return remaining_ > 0; }
  void Reset() { remaining_ = 0; }

 private:
  char32_t character_ = 0;
  int remaining_ = 0;
  // The range that the next continuation byte must fall in; narrower than 0x80-0xBF only after
  // the lead bytes whose plain range would allow overlong forms, surrogates or too large values.
  std::uint8_t low_ = 0x80;
  std::uint8_t high_ = 0xBF;
};

}  // namespace crt::keyboard
