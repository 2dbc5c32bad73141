#include "platform/dos/files/lookup_context.h"

namespace dos::files {

namespace {

// The facility's state of its file lookups: the one module-level object of the lookups, reached
// only through FacilityLookups().
Lookups facilityLookups;
}  // namespace

std::vector<std::string> Lookups::CurrentDirectory(char drive) const {
  if (!IsCurrentDrive(drive)) return {};
  if (const SearchSnapshot* search = searches.Active()) return search->workingDirectory;
  return WorkingDirectory();
}

std::shared_ptr<const DirectoryListing> Lookups::Listing(const std::string& hostDir) {
  if (const SearchSnapshot* active = searches.Active(); active != nullptr && active->hostDir == hostDir) {
    return active->listing;
  }
  return listings.List(hostDir);
}

Lookups& FacilityLookups() { return facilityLookups; }

}  // namespace dos::files
