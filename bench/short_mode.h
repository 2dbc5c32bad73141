#pragma once
// The benchmarks' short mode, "--short" on the command line: the smallest case of each kind,
// run once, so that the tests can prove that a benchmark still runs and prints its figures.
#include <string_view>

namespace bench {

inline bool ShortMode(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--short") return true;
  }
  return false;
}

}  // namespace bench
