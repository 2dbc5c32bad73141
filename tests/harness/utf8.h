#pragma once
// UTF-8 both ways, for reading the screen back and for the texts that tests look for.
#include <string>
#include <string_view>

namespace harness {

// Appends the UTF-8 form of one character.
void AppendUtf8(std::string& out, char32_t ch);

// The characters of a UTF-8 text; a malformed sequence gives U+FFFD per byte, so a bad needle
// never matches a good screen.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace harness
