#pragma once
// A host directory's names with their old-system names, read again whenever the directory has
// changed on the host.
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/files/dos_names.h"
#include "platform/dos/files/name_table.h"

namespace dos::files {

struct ListingEntry {
  std::string hostName;
  std::string oldName;  // upper-case 8.3 name or alias
  SearchForm searchForm;
  // A regular file, as the directory told (a link is not): one that may be opened to be looked at.
  bool regular = false;
};

struct DirectoryListing {
  std::vector<ListingEntry> entries;  // in host-name order, "." and ".." left out
  NameTable byOldName;                // the position of each entry by its old-system name

  // The entry that a name given in the old system stands for: its old-system name in any case
  // first, then its host name as it is, then its host name in any case. Null when there is none.
  const ListingEntry* Find(std::string_view name) const;
  // The entry of a host name, null when there is none.
  const ListingEntry* FindHostName(std::string_view hostName) const;
};

// What changes whenever a name in the directory comes, goes or is renamed: its time stamps to the
// nanosecond, its size, and the directory itself (device and inode). A listing is read again only
// when one of them differs, so a directory that changes often or is stamped in the future costs
// one reading per change, never one per call.
struct DirectoryIdentity {
  std::uint32_t deviceMajor = 0, deviceMinor = 0;
  std::uint64_t inode = 0, size = 0;
  statx_timestamp modified{}, changed{};

  bool operator==(const DirectoryIdentity& other) const;
};

// The listings read last, each kept while its directory is unchanged. Bounded in directories and
// in names: a listing that would pass either bound empties the cache first, and one that passes
// the bound of names alone is not kept (its caller and a search under way hold it while they need
// it).
class ListingCache {
 public:
  // A few hundred directories, and names enough for a directory of a million files beside the
  // directories above it, so that the lookups of a path into it do not push it out.
  struct Bounds {
    std::size_t directories = 256;
    std::size_t names = 2'000'000;
  };
  ListingCache() = default;
  explicit ListingCache(Bounds bounds) : bounds_(bounds) {}

  // The listing of a host directory, or null with errno set when it cannot be read.
  std::shared_ptr<const DirectoryListing> List(const std::string& hostDir);

 private:
  struct Cached {
    DirectoryIdentity identity;
    std::shared_ptr<const DirectoryListing> listing;
  };
  void Keep(const std::string& hostDir, const DirectoryIdentity& identity,
            const std::shared_ptr<const DirectoryListing>& listing);

  Bounds bounds_;
  std::map<std::string, Cached> cached_;
  std::size_t names_ = 0;  // in all the listings kept
};

}  // namespace dos::files
