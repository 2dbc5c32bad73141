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

// Host root directories by drive letter ('A' at index 0); empty where no drive is mapped.
using DriveMap = std::array<std::string, 26>;

// The drive map of a setting such as "D=/srv/data;E=/tmp": entries joined by ";", each a letter
// (any case), "=" and an absolute host directory. C: is always the host's root; entries that
// do not have this form are ignored (the start-up refuses them first: DriveMapError).
DriveMap ParseDriveMap(std::string_view setting);
// The one-line message for a setting with an entry of another form, C: among them; nothing for
// one whose every entry has it. Empty entries (";;", a ";" at the end) are no error.
std::optional<std::string> DriveMapError(std::string_view setting);

// The drives of a setting, parsed again only when its text changes.
class Drives {
 public:
  void Follow(std::string_view setting);
  // The host root of a drive letter (any case); nothing when the drive does not exist.
  std::optional<std::string> Root(char letter) const;

 private:
  std::string setting_;
  DriveMap map_ = ParseDriveMap("");
};

// Whether a letter (any case) names the current drive.
bool IsCurrentDrive(char letter);

// The components of the host's working directory; none (the root) where it has gone away.
std::vector<std::string> WorkingDirectory();

}  // namespace dos::files
