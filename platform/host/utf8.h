#pragma once
// UTF-8, the host's text encoding, both ways. Decoding is strict (RFC 3629): overlong forms,
// surrogates, values above U+10FFFF and stray continuation bytes belong to no character.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace host {

inline constexpr std::size_t kLongestUtf8 = 4;

// The UTF-8 form of one character up to U+10FFFF, at the start of out; returns its length.
std::size_t EncodeUtf8(char32_t character, std::array<char, kLongestUtf8>& out);
void AppendUtf8(char32_t character, std::string& out);

struct Utf8Start {
  enum class Kind {
    kCharacter,   // the bytes begin with a character, `length` bytes long
    kIncomplete,  // all of the bytes begin a character that goes on past them
    kInvalid,     // the first `length` bytes belong to no character: a byte that cannot begin
                  // one, or a lead byte and the continuation bytes that fitted before one that
                  // does not (which may begin the next character)
  };
  Kind kind;
  char32_t character;  // of kCharacter
  std::size_t length;
};
// What the bytes begin with. Pre: bytes is not empty.
Utf8Start DecodeUtf8(std::string_view bytes);

}  // namespace host
