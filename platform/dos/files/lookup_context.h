#pragma once
// What the file lookups keep between calls, in one object that each of them receives: the drives,
// the listings read last, the searches under way and what the host has shown it lacks. The
// facility owns one, which its interface functions hand down; a test may make its own.
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/files/directory_listing.h"
#include "platform/dos/files/drives.h"
#include "platform/dos/files/file_attributes.h"
#include "platform/dos/files/search_snapshot.h"

namespace dos::files {

struct Lookups {
  Drives drives;
  ListingCache listings;
  Searches searches;
  AttributeReader attributes;

  // The components of a drive's current directory below its root, as host names: for C: the
  // host's working directory, as the search under way began while one is (one search reads it
  // once, however many of its files are looked up); the root for every other drive.
  std::vector<std::string> CurrentDirectory(char drive) const;
  // The listing that stands for a host directory: the search's while one is under way there, else
  // the directory as it is now. Null with errno set when it cannot be read.
  std::shared_ptr<const DirectoryListing> Listing(const std::string& hostDir);
};

// The facility's lookups, their drives as the start-up mapped them (InitDos).
Lookups& FacilityLookups();

}  // namespace dos::files
