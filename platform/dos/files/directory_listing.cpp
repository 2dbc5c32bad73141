#include "platform/dos/files/directory_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>

namespace dos::files {

namespace {

// Beyond this many directories the cache starts afresh rather than grow without end.
constexpr std::size_t kMaxCachedDirectories = 256;
// Host stamps advance in coarse steps, so a change made within this many seconds of reading may
// carry the stamp the directory had when it was read: such a listing is read again every time.
constexpr std::time_t kStampGranularitySeconds = 2;

struct DirectoryIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const DirectoryIdentity& other) const {
    return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
  }
};

struct CachedListing {
  DirectoryIdentity identity;
  bool settled = false;  // the directory had not changed for a while when it was read
  std::shared_ptr<const DirectoryListing> listing;
};

std::map<std::string, CachedListing>& Cache() {
  static std::map<std::string, CachedListing> cache;
  return cache;
}

DirectoryIdentity IdentityOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
}

bool SettledAt(const DirectoryIdentity& identity, std::time_t readAt) {
  const std::time_t latest = std::max(identity.modified.tv_sec, identity.changed.tv_sec);
  return latest + kStampGranularitySeconds <= readAt;
}

std::shared_ptr<const DirectoryListing> ReadListing(const std::string& hostDir) {
  DIR* dir = opendir(hostDir.c_str());
  if (dir == nullptr) return nullptr;
  std::vector<std::string> hostNames;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") hostNames.emplace_back(name);
  }
  const int readError = errno;
  closedir(dir);
  if (readError != 0) {
    errno = readError;
    return nullptr;
  }
  std::sort(hostNames.begin(), hostNames.end());
  const std::vector<std::string> oldNames = AssignOldNames(hostNames);
  auto listing = std::make_shared<DirectoryListing>();
  listing->entries.reserve(hostNames.size());
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    listing->entries.push_back({hostNames[i], oldNames[i], SearchFormOf(oldNames[i])});
    listing->byOldName.emplace(oldNames[i], i);
  }
  return listing;
}

}  // namespace

const ListingEntry* DirectoryListing::Find(std::string_view name) const {
  if (const auto found = byOldName.find(UpperAscii(name)); found != byOldName.end()) {
    return &entries[found->second];
  }
  if (const ListingEntry* exact = FindHostName(name)) return exact;
  const auto match = std::find_if(entries.begin(), entries.end(),
                                  [&](const ListingEntry& e) { return EqualIgnoringCase(e.hostName, name); });
  return match == entries.end() ? nullptr : &*match;
}

const ListingEntry* DirectoryListing::FindHostName(std::string_view hostName) const {
  const auto match = std::lower_bound(entries.begin(), entries.end(), hostName,
                                      [](const ListingEntry& e, std::string_view n) { return e.hostName < n; });
  return match != entries.end() && match->hostName == hostName ? &*match : nullptr;
}

std::shared_ptr<const DirectoryListing> ListDirectory(const std::string& hostDir) {
  struct stat before {};
  if (stat(hostDir.c_str(), &before) != 0) return nullptr;
  if (!S_ISDIR(before.st_mode)) {
    errno = ENOTDIR;
    return nullptr;
  }
  const DirectoryIdentity identity = IdentityOf(before);
  auto& cache = Cache();
  if (const auto cached = cache.find(hostDir);
      cached != cache.end() && cached->second.settled && cached->second.identity == identity) {
    return cached->second.listing;
  }
  const std::time_t readAt = std::time(nullptr);
  std::shared_ptr<const DirectoryListing> listing = ReadListing(hostDir);
  if (listing == nullptr) return nullptr;
  if (cache.size() >= kMaxCachedDirectories) cache.clear();
  cache[hostDir] = {identity, SettledAt(identity, readAt), listing};
  return listing;
}

}  // namespace dos::files
