#include "platform/dos/files/host_path.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/dos/files/directory_listing.h"
#include "platform/dos/files/dos_names.h"
#include "platform/dos/files/host_error.h"
#include "platform/dos/files/lookup_context.h"
#include "platform/dos/files/old_path.h"
#include "platform/dos/files/path_at.h"
#include "platform/host/host_text.h"
#include "platform/runtime/error_codes.h"

namespace dos::files {

namespace {

constexpr std::string_view kOldSeparator = "\\";

std::string JoinOld(char drive, const std::vector<std::string>& components) {
  std::string path{drive, ':'};
  path += kOldSeparator;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) path += kOldSeparator;
    path += components[i];
  }
  return path;
}

void AppendComponent(std::string& path, std::string_view component) {
  if (path.empty() || path.back() != '/') path += '/';
  path += component;
}

// The host names that a name given in the old system may have in a directory that cannot be
// listed: the name as it is, then in lower case, as host names are usually written.
std::vector<std::string> UnlistedCandidates(std::string_view name) {
  std::string exact = host::cp437::ToHostText(name);
  std::string lower = exact;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == exact) return {exact};
  return {exact, lower};
}

// The host name that an old-system name stands for in a host directory, or the code of the
// failure: a directory that can be entered but not listed still finds a name given exactly or in
// lower case, where its target exists.
int FindHostName(Lookups& lookups, const std::string& hostDir, const std::string& name, std::string& hostName) {
  if (const FoundFile* found = lookups.searches.JustFoundAs(hostDir, name)) {
    hostName = found->hostName;
    return 0;
  }
  const auto listing = lookups.Listing(hostDir);
  if (listing != nullptr) {
    const ListingEntry* entry = listing->Find(name);
    if (entry != nullptr) hostName = entry->hostName;
    return entry != nullptr ? 0 : rt::kFileNotFound;
  }
  int error = errno;
  if (error != EACCES) return CodeOfErrno(error, rt::kPathNotFound);
  for (std::string& candidate : UnlistedCandidates(name)) {
    struct stat info {};
    if (PathAt(JoinHostPath(hostDir, candidate)).Stat(info)) {
      hostName = std::move(candidate);
      return 0;
    }
    error = errno;
  }
  return CodeOfErrno(error, rt::kFileNotFound);
}

// The resolution of the last match of the search under way, as the search found it.
ResolvedPath JustFoundPath(const SearchSnapshot& search, const FoundFile& found) {
  ResolvedPath resolved;
  resolved.host = JoinHostPath(search.hostDir, found.hostName);
  resolved.info = found.info;
  resolved.attributes = found.attributes;
  resolved.foundIn = search.directory.get();
  resolved.foundName = found.hostName;
  return resolved;
}

}  // namespace

std::vector<std::string> SplitHostPath(std::string_view path) {
  std::vector<std::string> components;
  while (!path.empty()) {
    const std::size_t slash = std::min(path.find('/'), path.size());
    if (slash > 0) components.emplace_back(path.substr(0, slash));
    path.remove_prefix(std::min(slash + 1, path.size()));
  }
  return components;
}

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

namespace {

// Where the walk down an old path's components got to: the host components that it reached, and
// the host directory that the last of them was looked up in (empty where "." or ".." took it
// there, or where nothing was looked up).
struct Walk {
  std::vector<std::string> host;
  std::string lastDir;
};

// Looks up each component in the directory that those before it reached, and stops at the first
// that fails: its code goes into `failed`, and where only the last name is missing, also the
// directory that it is missing from.
Walk WalkDown(Lookups& lookups, const std::string& root, const OldPath& parsed, ResolvedPath& failed) {
  Walk walk{parsed.rooted ? std::vector<std::string>{} : lookups.CurrentDirectory(parsed.drive), {}};
  const std::size_t count = parsed.components.size();
  for (std::size_t i = 0; i < count && failed.error == 0; ++i) {
    const std::string& component = parsed.components[i];
    if (component == "." || component == "..") {
      ApplyDots(walk.host, component);
      walk.lastDir.clear();
      continue;
    }
    std::string hostDir = JoinHostPath(root, walk.host);
    std::string hostName;
    const int error = FindHostName(lookups, hostDir, component, hostName);
    if (error == 0) {
      walk.host.push_back(std::move(hostName));
      walk.lastDir = std::move(hostDir);
    } else if (error == rt::kFileNotFound && i + 1 == count) {
      failed.error = error;
      failed.parent = std::move(hostDir);
      failed.leaf = component;
    } else {
      failed.error = error == rt::kFileNotFound ? rt::kPathNotFound : error;
    }
  }
  return walk;
}

// The file that a whole walk reached: as the search under way found it, where it did, else as the
// host tells now. The host is asked where the path ended in a directory reached without looking it
// up (the root, "." or ".."), in a name looked up in a listing that may since have gone stale, or
// in a link to nothing.
ResolvedPath Reached(Lookups& lookups, const std::string& root, const OldPath& parsed, const Walk& walk) {
  const FoundFile* found = walk.lastDir.empty() ? nullptr : lookups.searches.JustFound(walk.lastDir, walk.host.back());
  if (found != nullptr) return JustFoundPath(*lookups.searches.Active(), *found);
  ResolvedPath resolved;
  resolved.host = JoinHostPath(root, walk.host);
  if (!PathAt(resolved.host).Stat(resolved.info)) {
    resolved.error = CodeOfErrno(errno, parsed.components.empty() ? rt::kPathNotFound : rt::kFileNotFound);
    resolved.host.clear();
  }
  return resolved;
}

}  // namespace

ResolvedPath ResolveOldPath(Lookups& lookups, std::string_view oldPath) {
  // Named as the search's caller names what it found: the search has walked that path already.
  if (const FoundFile* found = lookups.searches.JustFoundAt(oldPath)) {
    return JustFoundPath(*lookups.searches.Active(), *found);
  }
  const OldPath parsed = ParseOldPath(oldPath);
  const auto root = lookups.drives.Root(parsed.drive);
  ResolvedPath failed;
  failed.error = root ? 0 : rt::kInvalidDrive;
  const Walk walk = root ? WalkDown(lookups, *root, parsed, failed) : Walk{};
  return failed.error != 0 ? failed : Reached(lookups, *root, parsed, walk);
}

namespace {

using EntryLookup = const ListingEntry* (DirectoryListing::*)(std::string_view) const;

// How a component that does not exist shows.
using MissingName = std::string (*)(std::string_view component);

std::string HostComponentShown(std::string_view component) { return UpperName(host::cp437::FromHostText(component)); }

// Walks the components down from the host root while they exist, each found by the lookup; those
// found show by their old-system names, the rest as the missing form gives them.
std::vector<std::string> OldNamesAlong(Lookups& lookups, std::string_view hostRoot,
                                       const std::vector<std::string>& components, EntryLookup lookup,
                                       MissingName missingName) {
  std::vector<std::string> oldNames;
  std::vector<std::string> host;
  bool existing = true;
  for (const std::string& component : components) {
    const ListingEntry* entry = nullptr;
    if (existing) {
      const auto listing = lookups.Listing(JoinHostPath(hostRoot, host));
      if (listing != nullptr) entry = ((*listing).*lookup)(component);
    }
    existing = entry != nullptr;
    oldNames.push_back(existing ? entry->oldName : missingName(component));
    if (existing) host.push_back(entry->hostName);
  }
  return oldNames;
}

}  // namespace

std::vector<std::string> OldNamesOfHostComponents(Lookups& lookups, std::string_view hostRoot,
                                                  const std::vector<std::string>& hostComponents) {
  return OldNamesAlong(lookups, hostRoot, hostComponents, &DirectoryListing::FindHostName, HostComponentShown);
}

std::vector<std::string> ShownOldNames(Lookups& lookups, std::string_view hostRoot,
                                       const std::vector<std::string>& components) {
  return OldNamesAlong(lookups, hostRoot, components, &DirectoryListing::Find, UpperName);
}

std::string OldFormOfHostPath(Lookups& lookups, std::string_view hostPath) {
  std::vector<std::string> host = !hostPath.empty() && hostPath.front() == '/'
                                      ? std::vector<std::string>{}
                                      : lookups.CurrentDirectory(kCurrentDrive);
  for (const std::string& component : SplitHostPath(hostPath)) ApplyDots(host, component);
  return JoinOld(kCurrentDrive, OldNamesOfHostComponents(lookups, *lookups.drives.Root(kCurrentDrive), host));
}

}  // namespace dos::files
