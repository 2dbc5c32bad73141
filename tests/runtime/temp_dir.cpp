/*
 * Creates a directory under a name that mkdtemp makes unique, and at destruction deletes its tree,
 * dropping errors.
 */
#include "tests/runtime/temp_dir.h"

#include <stdlib.h>

#include <stdexcept>

namespace rt::testing {

TempDir::TempDir() {
  char pattern[] = "/tmp/krXXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace rt::testing
