#pragma once
// The text of an old-system path: its drive, whether it starts at the root, its components.
#include <string>
#include <string_view>
#include <vector>

namespace dos::files {

struct OldPath {
  char drive;                           // upper-case letter; the current drive when none is given
  bool rooted;                          // starts with "\" or "/" after the drive
  std::vector<std::string> components;  // as given, empty ones left out
};

// Both "\" and "/" separate. A drive is a character and ":" at the start.
OldPath ParseOldPath(std::string_view path);

// "." dropped, ".." taking away the component before it (and nothing at the root).
void ApplyDots(std::vector<std::string>& components, std::string_view component);

}  // namespace dos::files
