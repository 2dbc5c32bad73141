#pragma once
// A child's terminal output in the PC's characters: the host writes UTF-8, the screen shows code
// page 437.
#include <string>
#include <string_view>

namespace dos::system {

// Converts a byte stream piece by piece; a character split between two pieces is held back until
// its last byte comes.
class ScreenTextDecoder {
 public:
  // A UTF-8 character becomes its code page 437 code, or "?" where that code page lacks it;
  // bytes that are not UTF-8 pass as they are, being taken for code page 437 already.
  std::string Decode(std::string_view bytes);
  // What is held back, as it is: at the end of the stream.
  std::string Finish();

 private:
  std::string pending_;
};

}  // namespace dos::system
