#pragma once
// A host path as the calls that take a directory descriptor and a name relative to it want it: a
// path within the host's limit as it is, a longer one (a working directory 40 components of 120
// bytes deep) reached in pieces below the limit, each opened relative to the one before, so that
// a deep directory lists and opens like a shallow one.
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/host/unique_fd.h"

namespace dos::files {

class PathAt {
 public:
  explicit PathAt(std::string_view hostPath);

  // AT_FDCWD, or the directory that the pieces before name() lead to.
  int directory() const { return directory_.valid() ? directory_.get() : AT_FDCWD; }
  const char* name() const { return name_.c_str(); }

  // False with errno set where a piece on the way could not be reached. The calls on the path:
  // false, or -1, with errno set where they fail, or where the path was not reached.
  bool Reached() const;
  bool Stat(struct stat& info, int flags = 0) const;
  bool Statx(unsigned mask, struct statx& info) const;
  int Open(int flags, mode_t mode = 0) const;

 private:
  int error_ = 0;  // of the piece that could not be reached
  host::UniqueFd directory_;
  std::string name_;
};

}  // namespace dos::files
