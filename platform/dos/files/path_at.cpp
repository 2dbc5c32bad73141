#include "platform/dos/files/path_at.h"

#include <limits.h>

#include <cerrno>

namespace dos::files {

namespace {

// The longest path that a call takes, its closing NUL left out.
constexpr std::size_t kLongestPath = PATH_MAX - 1;

}  // namespace

PathAt::PathAt(std::string_view hostPath) {
  std::size_t from = 0;
  while (hostPath.size() - from > kLongestPath) {
    // The longest piece that ends before a slash; a component is far shorter than the limit.
    const std::size_t slash = hostPath.rfind('/', from + kLongestPath);
    if (slash == std::string_view::npos || slash < from) {
      error_ = ENAMETOOLONG;
      return;
    }
    std::string piece(hostPath.substr(from, slash - from));
    if (piece.empty()) piece.assign(1, slash == 0 ? '/' : '.');
    const int next = openat(directory(), piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) {
      error_ = errno;
      return;
    }
    directory_.Reset(next);
    from = slash + 1;
  }
  name_ = hostPath.substr(from);
  if (name_.empty()) name_.assign(1, '.');
}

bool PathAt::Reached() const {
  if (error_ != 0) errno = error_;
  return error_ == 0;
}

bool PathAt::Stat(struct stat& info, int flags) const {
  return Reached() && fstatat(directory(), name(), &info, flags) == 0;
}

bool PathAt::Statx(unsigned mask, struct statx& info) const {
  return Reached() && statx(directory(), name(), 0, mask, &info) == 0;
}

int PathAt::Open(int flags, mode_t mode) const {
  return Reached() ? openat(directory(), name(), flags | O_CLOEXEC, mode) : -1;
}

}  // namespace dos::files
