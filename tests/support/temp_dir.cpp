#include "tests/support/temp_dir.h"

#include <errno.h>
#include <stdlib.h>

#include <cstring>
#include <stdexcept>

namespace test_support {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kParent = "/tmp/";
constexpr std::string_view kRandomPart = "XXXXXX";

// Gives the owner back every right on each directory of the tree, so that a test that took them
// away does not stop its removal. Symbolic links are not followed: what they point to is not ours.
void RestoreOwnerRights(const fs::path& directory) {
  std::error_code ignored;
  fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::directory_iterator entry(directory, ignored);
  for (const fs::directory_iterator end; entry != end; entry.increment(ignored)) {
    if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
      RestoreOwnerRights(entry->path());
    }
  }
}

}  // namespace

TempDir::TempDir(std::string_view prefix) {
  const std::string pattern = std::string(kParent).append(prefix).append(kRandomPart);
  std::string name = pattern;  // mkdtemp fills in the random part, or spoils it when it fails
  if (mkdtemp(name.data()) == nullptr) {
    const int error = errno;
    throw std::runtime_error("cannot make a temporary directory " + pattern + ": " + std::strerror(error));
  }
  path_ = name;
}

TempDir::~TempDir() {
  RestoreOwnerRights(path_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace test_support
