/*
 * Keeps the snapshots of searches by index and tracks the one under way, which alone holds open
 * descriptors. Activate switches between them, and the lookups of the last match answer only from
 * the active snapshot, so they give null once EndActive has run. A match's descriptor and its
 * opened mark are each handed out once.
 */
#include "platform/dos/files/search_snapshot.h"

#include "platform/dos/files/path_at.h"

namespace dos::files {

namespace {

// A search that is no longer the one under way holds no descriptor: its directory and its match
// are opened again when it goes on.
void Rest(SearchSnapshot& search) {
  search.directory.Reset();
  if (search.lastFound) search.lastFound->open.Reset();
}

}  // namespace

std::uint16_t Searches::IndexOf(const std::string& hostDir) {
  if (const auto found = indexes_.find(hostDir); found != indexes_.end()) return found->second;
  // paths_ starts with an unused entry, so the first directory gets index 1 and 0 stays free to
  // mean none.
  std::size_t index = paths_.size();
  if (index <= kMaxIndex) {
    paths_.push_back(hostDir);
    snapshots_.emplace_back();
  } else {
    // Once 65,535 is given out, indexes are reused in order: next_ goes from 0 to 1, and from
    // 65,535 back to 1.
    next_ = next_ == kMaxIndex ? 1 : next_ + 1;
    index = next_;
    // The old directory's entry must go while paths_ still names it, or it would lead to the new
    // directory's snapshot.
    indexes_.erase(paths_[index]);
    paths_[index] = hostDir;
    snapshots_[index].reset();
  }
  indexes_[hostDir] = static_cast<std::uint16_t>(index);
  return static_cast<std::uint16_t>(index);
}

std::shared_ptr<SearchSnapshot>* Searches::SnapshotAt(std::uint16_t index) {
  return index == 0 || index >= snapshots_.size() ? nullptr : &snapshots_[index];
}

bool Searches::Activate(const std::shared_ptr<SearchSnapshot>& snapshot) {
  if (active_ != snapshot) {
    if (active_ != nullptr) Rest(*active_);
    active_ = snapshot;
  }
  // Opened on first use, and again for a search that was put to rest while another ran.
  if (!snapshot->directory.valid()) {
    snapshot->directory.Reset(PathAt(snapshot->hostDir).Open(O_RDONLY | O_DIRECTORY));
  }
  if (snapshot->directory.valid()) return true;
  EndActive();
  return false;
}

void Searches::EndActive() {
  if (active_ != nullptr) Rest(*active_);
  active_.reset();
}

const FoundFile* Searches::JustFound(const std::string& hostDir, const std::string& hostName) const {
  if (active_ == nullptr || active_->hostDir != hostDir || !active_->lastFound) return nullptr;
  return active_->lastFound->hostName == hostName ? &*active_->lastFound : nullptr;
}

const FoundFile* Searches::JustFoundAs(const std::string& hostDir, std::string_view oldName) const {
  if (active_ == nullptr || active_->hostDir != hostDir || !active_->lastFound) return nullptr;
  return active_->lastFound->oldName == oldName ? &*active_->lastFound : nullptr;
}

const FoundFile* Searches::JustFoundAt(std::string_view oldPath) const {
  if (active_ == nullptr || !active_->lastFound) return nullptr;
  const std::string_view prefix = active_->maskDirectory;
  const std::string_view name = active_->lastFound->oldName;
  // The equal sizes keep prefix and name from overlapping: "C:\DIR\" and "A.TXT" match only a path
  // of 7 + 5 = 12 characters. Case counts.
  const bool namesIt =
      oldPath.size() == prefix.size() + name.size() && oldPath.starts_with(prefix) && oldPath.ends_with(name);
  return namesIt ? &*active_->lastFound : nullptr;
}

void Searches::NoteOpened(int fd) {
  if (active_ != nullptr && active_->lastFound) active_->lastFound->openedAs = fd;
}

const FoundFile* Searches::TakeOpened(int fd) {
  // A negative descriptor is turned away first, as openedAs is -1 when nothing is noted and would
  // match it.
  if (fd < 0 || active_ == nullptr || !active_->lastFound || active_->lastFound->openedAs != fd) return nullptr;
  active_->lastFound->openedAs = -1;
  return &*active_->lastFound;
}

int Searches::TakeOpenMatch() {
  if (active_ == nullptr || !active_->lastFound) return -1;
  // Ownership passes to the caller, who must close the descriptor; Rest can then no longer close
  // it.
  return active_->lastFound->open.Release();
}

}  // namespace dos::files
