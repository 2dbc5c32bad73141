#include "platform/dos/files/drives.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/dos/files/search_snapshot.h"

namespace dos::files {

namespace {

constexpr std::string_view kHostRoot = "/";
constexpr char kEntrySeparator = ';';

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

std::optional<std::string> DriveRoot(char letter) {
  const std::size_t index = DriveIndex(letter);
  if (index >= DriveMap{}.size()) return std::nullopt;
  const char* value = std::getenv(std::string(kDriveMapSetting).c_str());
  const std::string_view setting = value != nullptr ? value : "";
  // The map of the setting as it was last read, parsed again only when the setting changes.
  static std::string parsedSetting;
  static DriveMap map = ParseDriveMap("");
  if (setting != parsedSetting) {
    parsedSetting = setting;
    map = ParseDriveMap(setting);
  }
  if (map[index].empty()) return std::nullopt;
  return map[index];
}

std::vector<std::string> CurrentDirectoryOf(char drive) {
  if (DriveIndex(drive) != DriveIndex(kCurrentDrive)) return {};
  // One search reads the working directory once, however many of its files are looked up.
  if (const SearchSnapshot* search = ActiveSearch()) return search->workingDirectory;
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // A working directory that has gone away leaves the drive at its root.
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return SplitHostPath(buffer.data());
}

std::vector<std::string> SplitHostPath(std::string_view path) {
  std::vector<std::string> components;
  while (!path.empty()) {
    const std::size_t slash = std::min(path.find('/'), path.size());
    if (slash > 0) components.emplace_back(path.substr(0, slash));
    path.remove_prefix(std::min(slash + 1, path.size()));
  }
  return components;
}

namespace {

void AppendComponent(std::string& path, std::string_view component) {
  if (path.empty() || path.back() != '/') path += '/';
  path += component;
}

}  // namespace

std::string JoinHostPath(std::string_view root, const std::vector<std::string>& components) {
  std::string path(root);
  for (const std::string& component : components) AppendComponent(path, component);
  return path;
}

std::string JoinHostPath(std::string_view directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path = directory;
  AppendComponent(path, name);
  return path;
}

}  // namespace dos::files
