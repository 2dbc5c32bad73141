/*
 * Walks a path one component at a time, holding an open descriptor on the directory reached so far
 * and looking up each next name relative to it. The kernel follows no link in the walk: a link's
 * target is read, split, and put in front of the components still to come. Any failure gives an
 * invalid descriptor.
 */
#include "platform/dos/system/own_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

namespace dos::system {
namespace {

constexpr mode_t kPrivateDirectory = 0700;
// As many links as the kernel itself follows in one path.
constexpr int kMostLinks = 40;
constexpr std::size_t kLongestLink = 4096;

// The path's components, without empty ones and ".".
std::deque<std::string> Components(std::string_view path) {
  std::deque<std::string> components;
  while (!path.empty()) {
    const std::size_t end = std::min(path.find('/'), path.size());
    const std::string_view component = path.substr(0, end);
    // ".." is kept, and openat resolves it against the directory actually reached.
    if (!component.empty() && component != ".") components.emplace_back(component);
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return components;
}

host::UniqueFd OpenStart(std::string_view path) {
  return host::UniqueFd(open(path.starts_with('/') ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The target of the link `name` in the directory, where the user or the superuser owns the link.
std::optional<std::string> FollowableTarget(int directory, const std::string& name) {
  struct stat info {};
  if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
  if (info.st_uid != geteuid() && info.st_uid != 0) return std::nullopt;
  std::vector<char> target(kLongestLink);
  const ssize_t length = readlinkat(directory, name.c_str(), target.data(), target.size());
  // A length that fills the buffer may mean a cut target, so it is refused.
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
  return std::string(target.data(), static_cast<std::size_t>(length));
}

}  // namespace

host::UniqueFd OpenOwnDirectory(const std::string& path, bool make) {
  std::deque<std::string> rest = Components(path);
  host::UniqueFd at = OpenStart(path);
  int links = 0;
  while (at.valid() && !rest.empty()) {
    const std::string name = std::move(rest.front());
    rest.pop_front();
    // The result is not checked: an existing name fails here, and the openat below decides whether
    // it serves.
    if (make) mkdirat(at.get(), name.c_str(), kPrivateDirectory);
    host::UniqueFd next(openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.valid()) {
      at = std::move(next);
      continue;
    }
    const std::optional<std::string> target = FollowableTarget(at.get(), name);
    // The count runs over the whole walk, so links that form a loop end it.
    if (!target || ++links > kMostLinks) return {};
    const std::deque<std::string> through = Components(*target);
    // With "a" a link to "x/y", the path "a/b" goes on as x, y, b. A relative target starts from
    // the link's own directory, which `at` still holds.
    rest.insert(rest.begin(), through.begin(), through.end());
    if (target->starts_with('/')) at = OpenStart(*target);
  }
  return at;
}

}  // namespace dos::system
