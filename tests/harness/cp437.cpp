#include "harness/cp437.h"

#include <iconv.h>

#include <array>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace harness {
namespace {

// The pictures of codes 1 to 31, in order.
constexpr std::u32string_view kControlPictures = U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr char32_t kHousePicture = U'⌂';  // code 127
constexpr int kDelete = 127;
constexpr int kFirstHigh = 0x80;

// The upper half from glibc's own converter, so the table is checked against an independent
// source rather than written out again by hand.
char32_t HighFromIconv(iconv_t converter, int code) {
  char in = static_cast<char>(code);
  char32_t out = 0;
  char* inPtr = &in;
  char* outPtr = reinterpret_cast<char*>(&out);
  std::size_t inLeft = 1;
  std::size_t outLeft = sizeof out;
  if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
    throw std::runtime_error("iconv cannot convert a code page 437 byte");
  }
  return out;
}

struct Tables {
  std::array<char32_t, 256> toUnicode{};
  std::unordered_map<char32_t, int> toCode;

  Tables() {
    iconv_t converter = iconv_open("UTF-32LE", "CP437");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error("iconv has no CP437 converter");
    }
    for (int code = 0; code < 256; ++code) {
      char32_t ch = static_cast<char32_t>(code);
      if (code == 0) {
        ch = U' ';
      } else if (code < static_cast<int>(kControlPictures.size()) + 1) {
        ch = kControlPictures[static_cast<std::size_t>(code - 1)];
      } else if (code == kDelete) {
        ch = kHousePicture;
      } else if (code >= kFirstHigh) {
        ch = HighFromIconv(converter, code);
      }
      toUnicode[static_cast<std::size_t>(code)] = ch;
      toCode.emplace(ch, code);
    }
    toCode[U' '] = ' ';  // code 0 shows as a blank too, and a blank reads as 32
    iconv_close(converter);
  }
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

char32_t UnicodeFromCp437(std::uint8_t code) { return TheTables().toUnicode[code]; }

int Cp437FromUnicode(char32_t ch) {
  const auto& map = TheTables().toCode;
  const auto found = map.find(ch);
  return found == map.end() ? -1 : found->second;
}

}  // namespace harness
