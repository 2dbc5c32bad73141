#pragma once
// Host file names of the shapes that directories hold, the i-th of each made from i alone, the
// same on every run: what the lookup tests and the lookup benchmark fill directories with.
#include <functional>
#include <span>
#include <string>

namespace test_support {

struct NameShape {
  const char* label;
  std::function<std::string(int)> name;  // distinct for distinct numbers
};

// Short 8.3 names, long names of one prefix, long distinct names, names of characters from many
// scripts (accented Latin, Greek, Cyrillic, CJK, Hangul, emoji) and names with bytes that are not
// UTF-8; all end in ".exe".
std::span<const NameShape> NameShapes();

}  // namespace test_support
