#pragma once
// Host text in the PC's characters: the host speaks UTF-8, the PC code page 437, one character
// for one character. Every host text that reaches the PC (a child's terminal output, environment
// values, file names, host paths) goes through this one conversion.
#include <string>
#include <string_view>

namespace host::cp437 {

// What stands for a character that code page 437 lacks: in running text, and in a file name,
// where "?" would be a wildcard.
inline constexpr char kMissingInText = '?';
inline constexpr char kMissingInName = '_';

// Converts a byte stream piece by piece; a character split between two pieces is held back until
// its last byte comes.
class HostTextDecoder {
 public:
  explicit HostTextDecoder(char missing = kMissingInText) : missing_(missing) {}

  // A UTF-8 character becomes its code page 437 code, or the missing mark where that code page
  // lacks it; bytes that are not UTF-8 pass as they are, being taken for code page 437 already.
  std::string Decode(std::string_view bytes);
  // What is held back, as it is: at the end of the stream.
  std::string Finish();
  // Whether a character so far had no code of its own.
  bool Lossy() const { return lossy_; }
  // Whether a byte so far, or one that Finish gave back, was no part of a UTF-8 character: it
  // came through as the code page 437 character of its value, which a real character may also be.
  bool PassedBytes() const { return passedBytes_; }

 private:
  char missing_;
  bool lossy_ = false;
  bool passedBytes_ = false;
  std::string pending_;
};

// A whole host text, converted with the mark for a missing character.
std::string FromHostText(std::string_view utf8, char missing = kMissingInText);

// A code page 437 text in UTF-8, for the host: each code as the character of its glyph, the
// control codes kept.
std::string ToHostText(std::string_view cp437);

}  // namespace host::cp437
