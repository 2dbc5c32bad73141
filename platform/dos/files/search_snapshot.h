#pragma once
// The search under way: what FindFirst read stands for its directory until the search ends, so
// that the calls of one search, and the lookups that a caller makes of the files that it finds,
// read the directory and the working directory once, not once per call. A search ends with its
// last FindNext, the next FindFirst, a program run or a file made; one that its caller leaves
// unfinished stands until one of the others.
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/files/directory_listing.h"
#include "platform/host/unique_fd.h"

namespace dos::files {

// The match that a search found last, as it found it: the caller usually opens it and asks for
// its attributes next.
struct FoundFile {
  std::string hostName;
  std::string oldName;
  struct stat info {};
  std::uint8_t attributes = 0;
};

struct SearchSnapshot {
  std::string hostDir;
  std::shared_ptr<const DirectoryListing> listing;
  std::vector<std::string> workingDirectory;  // the current drive's, as the search began
  host::UniqueFd directory;                 // open while the search is the one under way
  std::optional<FoundFile> lastFound;
};

// The snapshot of the search under way, null when none is.
SearchSnapshot* ActiveSearch();
// Makes a snapshot the one under way, its directory open for probing names; the one before it
// closes its directory. False when the directory can no longer be opened.
bool Activate(const std::shared_ptr<SearchSnapshot>& snapshot);
// No search is under way any more: lookups see the host's directories as they are now.
void EndActiveSearch();

// The listing that stands for a host directory: the search's while one is under way there, else
// the directory as it is now. Null with errno set when it cannot be read.
std::shared_ptr<const DirectoryListing> CurrentListing(const std::string& hostDir);

// The last match of the search under way when it is the named host file, else null.
const FoundFile* JustFound(const std::string& hostDir, const std::string& hostName);
// The last match of the search under way when a name given in the old system names it exactly,
// as a caller that probes what it found names it; else null.
const FoundFile* JustFoundAs(const std::string& hostDir, std::string_view oldName);

}  // namespace dos::files
