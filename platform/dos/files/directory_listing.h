#pragma once
// A host directory's names with their old-system names, read again whenever the directory has
// changed on the host.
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

// The listing of a host directory, or null with errno set when it cannot be read.
std::shared_ptr<const DirectoryListing> ListDirectory(const std::string& hostDir);

}  // namespace dos::files
