/*
 * Turns the text of a drive setting into a table of host root directories by letter, and reads the
 * host's working directory. ParseDriveMap and DriveMapError split the text and judge each entry
 * with the same two helpers, so what the first skips is what the second reports. Drives keeps the
 * last text beside its table and answers Root from that table, so Follow has to run before Root
 * for a changed setting to show.
 */
#include "platform/dos/files/drives.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/files/host_path.h"
#include "platform/host/host_environment.h"
#include "platform/host/setting.h"

namespace dos::files {

namespace {

constexpr std::string_view kHostRoot = "/";
constexpr char kEntrySeparator = ';';
constexpr std::size_t kFirstPathBuffer = 4096;

std::size_t DriveIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') return static_cast<std::size_t>(letter - 'a');
  if (letter >= 'A' && letter <= 'Z') return static_cast<std::size_t>(letter - 'A');
  // The table's size stands for "no such drive", so a caller must compare the result with it
  // before indexing.
  return DriveMap{}.size();
}

// "/srv/data//" becomes "/srv/data", while "/" alone stays, since an empty root would read as an
// unmapped drive.
std::string WithoutTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

// The entries of a setting, empty ones left out.
std::vector<std::string_view> Entries(std::string_view setting) {
  std::vector<std::string_view> entries;
  while (!setting.empty()) {
    const std::size_t end = std::min(setting.find(kEntrySeparator), setting.size());
    if (end > 0) entries.push_back(setting.substr(0, end));
    // The last entry has no separator after it; the clamp keeps the removal within the text.
    setting.remove_prefix(std::min(end + 1, setting.size()));
  }
  return entries;
}

// "LETTER=/host/dir", where the letter is a drive's other than C:.
bool IsDriveEntry(std::string_view entry) {
  return entry.size() >= 3 && entry[1] == '=' && entry[2] == '/' && DriveIndex(entry[0]) < DriveMap{}.size() &&
         !IsCurrentDrive(entry[0]);
}

}  // namespace

DriveMap ParseDriveMap(std::string_view setting) {
  DriveMap map;
  for (const std::string_view entry : Entries(setting)) {
    // When a letter occurs twice, the later entry wins.
    if (IsDriveEntry(entry)) map[DriveIndex(entry[0])] = WithoutTrailingSlashes(entry.substr(2));
  }
  map[DriveIndex(kCurrentDrive)] = std::string(kHostRoot);
  return map;
}

std::optional<std::string> DriveMapError(std::string_view setting) {
  for (const std::string_view entry : Entries(setting)) {
    if (IsDriveEntry(entry)) continue;
    return host::SettingError(
        host::kDriveSetting, setting,
        "LETTER=/host/dir entries joined by \";\", the letter other than C, not \"" + host::VisibleText(entry) + "\"");
  }
  return std::nullopt;
}

void Drives::Follow(std::string_view setting) {
  if (setting == setting_) return;
  setting_ = setting;
  map_ = ParseDriveMap(setting);
}

std::optional<std::string> Drives::Root(char letter) const {
  const std::size_t index = DriveIndex(letter);
  // The range test comes first, because a character that is no letter gives an index one past the
  // table.
  if (index >= map_.size() || map_[index].empty()) return std::nullopt;
  return map_[index];
}

bool IsCurrentDrive(char letter) { return DriveIndex(letter) == DriveIndex(kCurrentDrive); }

std::vector<std::string> WorkingDirectory() {
  std::vector<char> buffer(kFirstPathBuffer);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // A working directory that has gone away leaves the drive at its root.
    if (errno != ERANGE) return {};
    // ERANGE means that the path did not fit: 4096 bytes become 8192, and so on until it does.
    buffer.resize(buffer.size() * 2);
  }
  return SplitHostPath(buffer.data());
}

}  // namespace dos::files
