#pragma once
// Old-system paths on the host: resolving a path ("C:\DIR\FILE.TXT", drive optional, "\" or "/",
// any case, aliases, "." and "..") to the host file it names, and the old-system form of a host
// directory.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/error_codes.h"

namespace dos::files {

struct Lookups;

struct ResolvedPath {
  // 0: `host` names an existing file or directory (through a symbolic link, one whose target
  // exists). rt::kFileNotFound: every directory on the way
  // exists, `parent` is the host path of the last one and `leaf` the missing last name as given.
  // rt::kPathNotFound: a directory on the way is missing or is not a directory. rt::kInvalidDrive: the
  // drive letter is not mapped. rt::kAccessDenied: a directory on the way cannot be read.
  int error = 0;
  std::string host;
  struct stat info {};  // of `host`, where error is 0
  // Its attributes where a search under way has just found it, so need not be asked for again;
  // then also the search's directory, open, and the file's name in it.
  std::optional<std::uint8_t> attributes;
  int foundIn = -1;
  std::string foundName;
  std::string parent;
  std::string leaf;
};

// Resolves one component at a time from the drive's root (a path that starts with "\" or "/") or
// from its current directory. ".." at the root stays at the root; the empty path is the current
// directory.
ResolvedPath ResolveOldPath(Lookups& lookups, std::string_view oldPath);

// The old-system form of a host directory path, absolute or relative to the working directory:
// on drive C:, with "\" between the components, each existing component by its old-system name
// and the rest upper-cased ("/usr/local/bin" -> "C:\USR\LOCAL\BIN", "/" -> "C:\").
std::string OldFormOfHostPath(Lookups& lookups, std::string_view hostPath);

// Old-system components as they show: as far as they exist below the host root, by their
// old-system names (a long name by its alias); from the first that does not exist on, upper-cased.
std::vector<std::string> ShownOldNames(Lookups& lookups, std::string_view hostRoot,
                                       const std::vector<std::string>& components);

// Old-system names of host components below a host root (existing ones by their old-system names).
std::vector<std::string> OldNamesOfHostComponents(Lookups& lookups, std::string_view hostRoot,
                                                  const std::vector<std::string>& hostComponents);

// The components of a host path, empty ones left out.
std::vector<std::string> SplitHostPath(std::string_view path);
// The host path of components below a root.
std::string JoinHostPath(std::string_view root, const std::vector<std::string>& components);
// The host path of a name in a directory.
std::string JoinHostPath(std::string_view directory, std::string_view name);

}  // namespace dos::files
