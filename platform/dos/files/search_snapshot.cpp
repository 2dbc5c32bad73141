#include "platform/dos/files/search_snapshot.h"

#include "platform/dos/files/path_at.h"

namespace dos::files {

namespace {

std::shared_ptr<SearchSnapshot>& Active() {
  static std::shared_ptr<SearchSnapshot> active;
  return active;
}

}  // namespace

SearchSnapshot* ActiveSearch() { return Active().get(); }

bool Activate(const std::shared_ptr<SearchSnapshot>& snapshot) {
  std::shared_ptr<SearchSnapshot>& active = Active();
  if (active != snapshot) {
    if (active != nullptr) active->directory.Reset();
    active = snapshot;
  }
  if (!snapshot->directory.valid()) {
    snapshot->directory.Reset(PathAt(snapshot->hostDir).Open(O_RDONLY | O_DIRECTORY));
  }
  if (snapshot->directory.valid()) return true;
  EndActiveSearch();
  return false;
}

void EndActiveSearch() {
  std::shared_ptr<SearchSnapshot>& active = Active();
  if (active != nullptr) active->directory.Reset();
  active.reset();
}

std::shared_ptr<const DirectoryListing> CurrentListing(const std::string& hostDir) {
  if (const SearchSnapshot* active = ActiveSearch(); active != nullptr && active->hostDir == hostDir) {
    return active->listing;
  }
  return ListDirectory(hostDir);
}

const FoundFile* JustFound(const std::string& hostDir, const std::string& hostName) {
  const SearchSnapshot* active = ActiveSearch();
  if (active == nullptr || active->hostDir != hostDir || !active->lastFound) return nullptr;
  return active->lastFound->hostName == hostName ? &*active->lastFound : nullptr;
}

const FoundFile* JustFoundAs(const std::string& hostDir, std::string_view oldName) {
  const SearchSnapshot* active = ActiveSearch();
  if (active == nullptr || active->hostDir != hostDir || !active->lastFound) return nullptr;
  return active->lastFound->oldName == oldName ? &*active->lastFound : nullptr;
}

const FoundFile* JustFoundAt(std::string_view oldPath) {
  const SearchSnapshot* active = ActiveSearch();
  if (active == nullptr || !active->lastFound) return nullptr;
  const std::string_view prefix = active->maskDirectory;
  const std::string_view name = active->lastFound->oldName;
  const bool namesIt = oldPath.size() == prefix.size() + name.size() && oldPath.starts_with(prefix) &&
                       oldPath.ends_with(name);
  return namesIt ? &*active->lastFound : nullptr;
}

}  // namespace dos::files
