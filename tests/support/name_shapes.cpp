#include "tests/support/name_shapes.h"

#include <array>
#include <random>

#include "platform/host/utf8.h"

namespace test_support {

namespace {

struct CharacterRange {
  char32_t first, last;
};

// Accented Latin, Greek, Cyrillic, CJK, Hangul and emoji: code page 437 holds some of the first
// three and none of the rest.
constexpr std::array<CharacterRange, 6> kScripts = {{
    {0xC0, 0xFF},
    {0x391, 0x3C9},
    {0x410, 0x44F},
    {0x4E00, 0x9FFF},
    {0xAC00, 0xD7A3},
    {0x1F600, 0x1F64F},
}};
constexpr int kFewestCharacters = 3;
constexpr int kMostCharacters = 12;

// 3 to 12 characters of random scripts, then the number: a generator seeded by the number alone.
std::string ManyScripts(int i) {
  std::mt19937 random(static_cast<std::mt19937::result_type>(i));
  std::uniform_int_distribution<int> length(kFewestCharacters, kMostCharacters);
  std::uniform_int_distribution<std::size_t> script(0, kScripts.size() - 1);
  std::string name;
  for (int n = length(random); n > 0; --n) {
    const CharacterRange range = kScripts[script(random)];
    host::AppendUtf8(std::uniform_int_distribution<char32_t>(range.first, range.last)(random), name);
  }
  return name + std::to_string(i) + ".exe";
}

// Bytes from 0x80 on that the random generator places where they begin or continue no character
// well: a host that was given names in another encoding.
std::string NotUtf8(int i) {
  std::mt19937 random(static_cast<std::mt19937::result_type>(i));
  std::uniform_int_distribution<int> byte(0x80, 0xFF);
  std::string name = "bad";
  for (int n = 0; n < 3; ++n) name += static_cast<char>(byte(random));
  return name + std::to_string(i) + ".exe";
}

std::string Numbered(const char* before, int i, const char* after) {
  return before + std::to_string(1'000'000 + i).substr(1) + after;
}

const NameShape kShapes[] = {
    {"short names", [](int i) { return Numbered("f", i, ".exe"); }},
    {"long, one prefix", [](int i) { return Numbered("longprefix_", i, ".exe"); }},
    {"long, distinct", [](int i) { return Numbered("", i, "_distinct_name.exe"); }},
    {"random UTF-8", ManyScripts},
    {"not UTF-8", NotUtf8},
};

}  // namespace

std::span<const NameShape> NameShapes() { return kShapes; }

}  // namespace test_support
