#include "platform/dos/files/host_path.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/dos/files/directory_listing.h"
#include "platform/dos/files/dos_names.h"
#include "platform/dos/files/drives.h"
#include "platform/dos/files/old_path.h"

namespace dos::files {

namespace {

constexpr std::string_view kOldSeparator = "\\";

// The code for a directory on the way that cannot be listed.
int ListingFailure(int error) { return error == EACCES ? kAccessDenied : kPathNotFound; }

std::string JoinOld(char drive, const std::vector<std::string>& components) {
  std::string path{drive, ':'};
  path += kOldSeparator;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) path += kOldSeparator;
    path += components[i];
  }
  return path;
}

// The host name that an old-system name stands for in a host directory, or the code of the
// failure: a directory that can be searched but not read still finds a name given exactly.
int FindHostName(const std::string& hostDir, const std::string& name, std::string& hostName) {
  const auto listing = ListDirectory(hostDir);
  if (listing == nullptr) {
    const int error = errno;
    struct stat info {};
    if (error == EACCES && lstat(JoinHostPath(hostDir, {name}).c_str(), &info) == 0) {
      hostName = name;
      return 0;
    }
    return ListingFailure(error);
  }
  const ListingEntry* entry = listing->Find(name);
  if (entry == nullptr) return kFileNotFound;
  hostName = entry->hostName;
  return 0;
}

}  // namespace

ResolvedPath ResolveOldPath(std::string_view oldPath) {
  const OldPath parsed = ParseOldPath(oldPath);
  ResolvedPath resolved;
  const auto root = DriveRoot(parsed.drive);
  if (!root) {
    resolved.error = kInvalidDrive;
    return resolved;
  }
  std::vector<std::string> host = parsed.rooted ? std::vector<std::string>{} : CurrentDirectoryOf(parsed.drive);
  for (std::size_t i = 0; i < parsed.components.size(); ++i) {
    const std::string& component = parsed.components[i];
    if (component == "." || component == "..") {
      ApplyDots(host, component);
      continue;
    }
    const std::string hostDir = JoinHostPath(*root, host);
    std::string hostName;
    const int error = FindHostName(hostDir, component, hostName);
    const bool last = i + 1 == parsed.components.size();
    if (error == kFileNotFound && last) {
      resolved.error = kFileNotFound;
      resolved.parent = hostDir;
      resolved.leaf = component;
      return resolved;
    }
    if (error != 0) {
      resolved.error = error == kFileNotFound ? kPathNotFound : error;
      return resolved;
    }
    host.push_back(std::move(hostName));
  }
  resolved.host = JoinHostPath(*root, host);
  struct stat info {};
  // The path ended in a directory reached without looking it up (the root, "." or ".."); a
  // component looked up was seen in its directory's listing, which may since have gone stale.
  if (lstat(resolved.host.c_str(), &info) != 0) {
    resolved.error = errno == ENOENT && !parsed.components.empty() ? kFileNotFound : kPathNotFound;
    resolved.host.clear();
  }
  return resolved;
}

namespace {

using EntryLookup = const ListingEntry* (DirectoryListing::*)(std::string_view) const;

// Walks the components down from the host root while they exist, each found by the lookup; those
// found show by their old-system names, the rest upper-cased.
std::vector<std::string> OldNamesAlong(std::string_view hostRoot, const std::vector<std::string>& components,
                                       EntryLookup lookup) {
  std::vector<std::string> oldNames;
  std::vector<std::string> host;
  bool existing = true;
  for (const std::string& component : components) {
    const ListingEntry* entry = nullptr;
    if (existing) {
      const auto listing = ListDirectory(JoinHostPath(hostRoot, host));
      if (listing != nullptr) entry = ((*listing).*lookup)(component);
    }
    existing = entry != nullptr;
    oldNames.push_back(existing ? entry->oldName : UpperAscii(component));
    if (existing) host.push_back(entry->hostName);
  }
  return oldNames;
}

}  // namespace

std::vector<std::string> OldNamesOfHostComponents(std::string_view hostRoot,
                                                  const std::vector<std::string>& hostComponents) {
  return OldNamesAlong(hostRoot, hostComponents, &DirectoryListing::FindHostName);
}

std::vector<std::string> ShownOldNames(std::string_view hostRoot, const std::vector<std::string>& components) {
  return OldNamesAlong(hostRoot, components, &DirectoryListing::Find);
}

std::string OldFormOfHostPath(std::string_view hostPath) {
  std::vector<std::string> host = !hostPath.empty() && hostPath.front() == '/'
                                      ? std::vector<std::string>{}
                                      : CurrentDirectoryOf(kCurrentDrive);
  for (const std::string& component : SplitHostPath(hostPath)) ApplyDots(host, component);
  return JoinOld(kCurrentDrive, OldNamesOfHostComponents(*DriveRoot(kCurrentDrive), host));
}

}  // namespace dos::files
