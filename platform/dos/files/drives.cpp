#include "platform/dos/files/drives.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/files/host_path.h"

namespace dos::files {

namespace {

constexpr std::string_view kHostRoot = "/";
constexpr char kEntrySeparator = ';';
constexpr std::size_t kFirstPathBuffer = 4096;

std::size_t DriveIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') return static_cast<std::size_t>(letter - 'a');
  if (letter >= 'A' && letter <= 'Z') return static_cast<std::size_t>(letter - 'A');
  return DriveMap{}.size();
}

std::string WithoutTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

}  // namespace

DriveMap ParseDriveMap(std::string_view setting) {
  DriveMap map;
  while (!setting.empty()) {
    const std::size_t end = std::min(setting.find(kEntrySeparator), setting.size());
    const std::string_view entry = setting.substr(0, end);
    setting.remove_prefix(std::min(end + 1, setting.size()));
    if (entry.size() < 3 || entry[1] != '=' || entry[2] != '/') continue;
    const std::size_t index = DriveIndex(entry[0]);
    if (index < map.size()) map[index] = WithoutTrailingSlashes(entry.substr(2));
  }
  map[DriveIndex(kCurrentDrive)] = std::string(kHostRoot);
  return map;
}

void Drives::Follow(std::string_view setting) {
  if (setting == setting_) return;
  setting_ = setting;
  map_ = ParseDriveMap(setting);
}

std::optional<std::string> Drives::Root(char letter) const {
  const std::size_t index = DriveIndex(letter);
  if (index >= map_.size() || map_[index].empty()) return std::nullopt;
  return map_[index];
}

bool IsCurrentDrive(char letter) { return DriveIndex(letter) == DriveIndex(kCurrentDrive); }

std::vector<std::string> WorkingDirectory() {
  std::vector<char> buffer(kFirstPathBuffer);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // A working directory that has gone away leaves the drive at its root.
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return SplitHostPath(buffer.data());
}

}  // namespace dos::files
