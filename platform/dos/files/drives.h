#pragma once
// The old system's drives on the host: C: is the host's root and the current drive, with the
// host's working directory as its current directory; a setting maps further letters.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos::files {

inline constexpr char kCurrentDrive = 'C';
inline constexpr std::string_view kDriveMapSetting = "KALVINOR_DRIVES";

// Host root directories by drive letter ('A' at index 0); empty where no drive is mapped.
using DriveMap = std::array<std::string, 26>;

// The drive map of a setting such as "D=/srv/data;E=/tmp": entries joined by ";", each a letter
// (any case), "=" and an absolute host directory. C: is always the host's root; entries that
// do not have this form are ignored.
DriveMap ParseDriveMap(std::string_view setting);

// The host root of a drive letter (any case), from the setting as it is now; nothing when the
// drive does not exist.
std::optional<std::string> DriveRoot(char letter);

// The components of a drive's current directory below its root, as host names: the host's working
// directory for C:, the root for every other drive.
std::vector<std::string> CurrentDirectoryOf(char drive);

// The components of a host path, empty ones left out.
std::vector<std::string> SplitHostPath(std::string_view path);

// The host path of components below a root.
std::string JoinHostPath(std::string_view root, const std::vector<std::string>& components);
// The host path of a name in a directory.
std::string JoinHostPath(std::string_view directory, std::string_view name);

}  // namespace dos::files
