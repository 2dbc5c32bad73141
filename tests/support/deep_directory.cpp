/*
 * Builds a chain of nested directories, all of the same name, and takes it down again on
 * destruction. levels_ holds an open descriptor for the base and for each level below it, and each
 * step names one entry relative to such a descriptor, so the full path is never passed to a call.
 */
#include "tests/support/deep_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace test_support {

DeepDirectory::DeepDirectory(const std::filesystem::path& base, int levels, std::size_t nameLength)
    : name_(nameLength, 'd') {
  const int top = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) throw std::runtime_error("cannot open " + base.string());
  levels_.push_back(top);
  for (int i = 0; i < levels; ++i) {
    mkdirat(levels_.back(), name_.c_str(), 0755);
    const int next = openat(levels_.back(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) {
      // The destructor does not run when a constructor throws, so the levels made so far are
      // removed here.
      Remove();
      throw std::runtime_error("cannot make a deep directory below " + base.string());
    }
    levels_.push_back(next);
  }
}

DeepDirectory::~DeepDirectory() { Remove(); }

void DeepDirectory::Remove() {
  if (levels_.size() > 1) {
    // closedir also closes the descriptor it was opened on, so it gets a duplicate.
    if (DIR* deepest = fdopendir(dup(fd()))) {
      while (const dirent* entry = readdir(deepest)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") unlinkat(fd(), entry->d_name, 0);
      }
      closedir(deepest);
    }
  }
  // Deepest first, because only an empty directory can be removed. The base at index 0 is closed
  // but kept.
  for (std::size_t i = levels_.size() - 1; i > 0; --i) {
    close(levels_[i]);
    unlinkat(levels_[i - 1], name_.c_str(), AT_REMOVEDIR);
  }
  close(levels_.front());
  levels_.clear();
}

void DeepDirectory::File(std::string_view name, std::string_view text) const {
  const int file = openat(fd(), std::string(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) return;
  (void)!write(file, text.data(), text.size());
  close(file);
}

}  // namespace test_support
