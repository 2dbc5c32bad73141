/*
 * Turns a host directory into a sorted list of names with their old-system names, and finds
 * entries in it. List takes the directory's identity first and hands back the cached listing while
 * that identity still matches; otherwise ReadListing reads and sorts the names and Keep stores the
 * result. The byte order set while reading carries the rest: positions in byOldName count in it,
 * and FindHostName searches by halves in it.
 */
#include "platform/dos/files/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>

#include "platform/dos/files/path_at.h"

namespace dos::files {

namespace {

// The type is asked for so that List can refuse what is no directory; the device numbers have no
// mask bit, as statx fills them in regardless.
constexpr unsigned kIdentityFields = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;

// Host-name order, byte by byte, as the names' places: mostly decided by the names' first sixteen
// bytes compared as two numbers, which spares a directory of 100,000 names most of its string
// comparisons.
std::vector<std::uint32_t> HostNameOrder(const std::vector<std::string>& names) {
  constexpr std::size_t kWordBytes = sizeof(std::uint64_t);
  constexpr std::size_t kKeyBytes = 2 * kWordBytes;
  struct Keyed {
    std::uint64_t first;
    std::uint64_t second;
    std::uint32_t index;
  };
  const auto word = [](std::string_view name, std::size_t from) {
    std::uint64_t value = 0;
    for (std::size_t b = from; b < from + kWordBytes; ++b) {
      // The first byte lands highest and missing bytes count as zero, so numbers compare as the
      // text does: "ab" gives 0x6162000000000000, below "abc" with 0x6162630000000000. The
      // unsigned cast keeps bytes from 0x80 on above ASCII.
      value = value << 8 | (b < name.size() ? static_cast<unsigned char>(name[b]) : 0U);
    }
    return value;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    keyed.push_back({word(names[i], 0), word(names[i], kWordBytes), static_cast<std::uint32_t>(i)});
  }
  // Names hold no NUL, so equal keys mean equal names or names that both go on past the key.
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.second != b.second) return a.second < b.second;
    const std::string_view nameA = names[a.index];
    const std::string_view nameB = names[b.index];
    // The start is capped at the name's size because substr throws when it lies past the end.
    return nameA.substr(std::min(kKeyBytes, nameA.size())) < nameB.substr(std::min(kKeyBytes, nameB.size()));
  });
  std::vector<std::uint32_t> order;
  order.reserve(names.size());
  for (const Keyed& k : keyed) order.push_back(k.index);
  return order;
}

std::shared_ptr<const DirectoryListing> ReadListing(const PathAt& at) {
  const int fd = at.Open(O_RDONLY | O_DIRECTORY);
  DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
  if (dir == nullptr) {
    // Once fdopendir succeeds the stream owns the descriptor and closedir closes it; only a failed
    // fdopendir leaves it to be closed here.
    if (fd >= 0) close(fd);
    return nullptr;
  }
  std::vector<std::string> hostNames;
  std::vector<bool> regular;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    hostNames.emplace_back(name);
    regular.push_back(entry->d_type == DT_REG);
  }
  // A null from readdir means the end or an error, and only errno tells which; it is saved before
  // closedir can change it. After an error the names read so far are dropped.
  const int readError = errno;
  closedir(dir);
  if (readError != 0) {
    errno = readError;
    return nullptr;
  }
  const std::vector<std::uint32_t> order = HostNameOrder(hostNames);
  std::vector<std::string> sorted;
  sorted.reserve(hostNames.size());
  for (const std::uint32_t i : order) sorted.push_back(std::move(hostNames[i]));
  hostNames = std::move(sorted);
  auto listing = std::make_shared<DirectoryListing>();
  std::vector<std::string> oldNames = AssignOldNames(hostNames, &listing->byOldName);
  listing->entries.reserve(hostNames.size());
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    const SearchForm searchForm = SearchFormOf(oldNames[i]);
    // The names were moved into sorted order but the flags stayed in reading order: for "b", "a"
    // read in turn, order is {1, 0}, so entry 0, "a", takes regular[1].
    listing->entries.push_back({std::move(hostNames[i]), std::move(oldNames[i]), searchForm, regular[order[i]]});
  }
  return listing;
}

}  // namespace

bool DirectoryIdentity::operator==(const DirectoryIdentity& other) const {
  const auto same = [](const statx_timestamp& a, const statx_timestamp& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  // The change time also catches a directory whose modification time was set back by hand.
  return deviceMajor == other.deviceMajor && deviceMinor == other.deviceMinor && inode == other.inode &&
         size == other.size && same(modified, other.modified) && same(changed, other.changed);
}

const ListingEntry* DirectoryListing::Find(std::string_view name) const {
  if (const std::uint32_t* found = byOldName.Find(UpperName(name))) return &entries[*found];
  if (const ListingEntry* exact = FindHostName(name)) return exact;
  // Several host names may differ only in case; the first in byte order wins, so "README" comes
  // before "readme".
  const auto match = std::find_if(entries.begin(), entries.end(),
                                  [&](const ListingEntry& e) { return EqualIgnoringCase(e.hostName, name); });
  return match == entries.end() ? nullptr : &*match;
}

const ListingEntry* DirectoryListing::FindHostName(std::string_view hostName) const {
  const auto match = std::lower_bound(entries.begin(), entries.end(), hostName,
                                      [](const ListingEntry& e, std::string_view n) { return e.hostName < n; });
  return match != entries.end() && match->hostName == hostName ? &*match : nullptr;
}

std::shared_ptr<const DirectoryListing> ListingCache::List(const std::string& hostDir) {
  struct statx info {};
  const PathAt at(hostDir);
  if (!at.Statx(kIdentityFields, info)) return nullptr;
  if (!S_ISDIR(info.stx_mode)) {
    errno = ENOTDIR;
    return nullptr;
  }
  // Taken before the names are read: a change during the reading leaves the older identity with
  // the listing, so the next call sees a difference and reads again.
  const DirectoryIdentity identity{info.stx_dev_major, info.stx_dev_minor, info.stx_ino,
                                   info.stx_size,      info.stx_mtime,     info.stx_ctime};
  if (const auto found = cached_.find(hostDir); found != cached_.end() && found->second.identity == identity) {
    return found->second.listing;
  }
  std::shared_ptr<const DirectoryListing> listing = ReadListing(at);
  if (listing != nullptr) Keep(hostDir, identity, listing);
  return listing;
}

void ListingCache::Keep(const std::string& hostDir, const DirectoryIdentity& identity,
                        const std::shared_ptr<const DirectoryListing>& listing) {
  if (const auto stale = cached_.find(hostDir); stale != cached_.end()) {
    // The replaced listing's names leave the count before the bounds are tested, so names_ stays
    // the sum over what is kept.
    names_ -= stale->second.listing->entries.size();
    cached_.erase(stale);
  }
  const std::size_t names = listing->entries.size();
  if (names > bounds_.names) return;
  // With the default bounds, 1,500,000 names kept and 600,000 new ones would make 2,100,000, so
  // everything kept goes first.
  if (cached_.size() >= bounds_.directories || names_ + names > bounds_.names) {
    cached_.clear();
    names_ = 0;
  }
  cached_[hostDir] = {identity, listing};
  names_ += names;
}

}  // namespace dos::files
