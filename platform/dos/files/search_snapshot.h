#pragma once
// The searches under way: what FindFirst read stands for its directory until the search ends, so
// that the calls of one search, and the lookups that a caller makes of the files that it finds,
// read the directory and the working directory once, not once per call. A search ends with its
// last FindNext, the next FindFirst, a program run or a file made; one that its caller leaves
// unfinished stands until one of the others.
#include <sys/stat.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/files/directory_listing.h"
#include "platform/dos/files/file_stamps.h"
#include "platform/host/unique_fd.h"

namespace dos::files {

// The match that a search found last, as it found it: the caller usually opens it and asks for
// its attributes next.
struct FoundFile {
  std::string hostName;
  std::string oldName;
  struct stat info {};
  std::uint8_t attributes = 0;
  std::uint32_t stamp = 0;  // its modification time packed, as the search reported it
  // The descriptor that it was opened as for reading, until its stamp is asked for: the stamp is
  // then `stamp`, not asked of the host again.
  int openedAs = -1;
  // The match opened to be read by the search itself, where it is a regular file that may be read:
  // the caller's open takes it, so that the file is looked up once.
  host::UniqueFd open;
};

struct SearchSnapshot {
  std::string hostDir;
  std::shared_ptr<const DirectoryListing> listing;
  std::vector<std::string> workingDirectory;  // the current drive's, as the search began
  // The directory part of the mask as given: a caller names what it found by this and its name.
  std::string maskDirectory;
  host::UniqueFd directory;  // open while the search is the one under way
  std::optional<FoundFile> lastFound;
  StampPacker stamps;  // of the matches
};

class Searches {
 public:
  // The snapshots of the directories that searches are under way in, by a 16-bit index (0 for
  // none), which a search's record keeps. When the table is full it starts again at 1, so only a
  // search left unfinished through 65,535 others may find its directory taken over.
  std::uint16_t IndexOf(const std::string& hostDir);
  // The slot of an index, null for 0 and for an index never given.
  std::shared_ptr<SearchSnapshot>* SnapshotAt(std::uint16_t index);

  // The snapshot of the search under way, null when none is.
  SearchSnapshot* Active() const { return active_.get(); }
  // Makes a snapshot the one under way, its directory open for probing names; the one before it
  // closes its directory. False when the directory can no longer be opened.
  bool Activate(const std::shared_ptr<SearchSnapshot>& snapshot);
  // No search is under way any more: lookups see the host's directories as they are now.
  void EndActive();

  // The last match of the search under way when it is the named host file, else null.
  const FoundFile* JustFound(const std::string& hostDir, const std::string& hostName) const;
  // The last match of the search under way when a name given in the old system names it exactly,
  // as a caller that probes what it found names it; else null.
  const FoundFile* JustFoundAs(const std::string& hostDir, std::string_view oldName) const;
  // The last match of the search under way when an old-system path names it as the search's mask
  // does, the mask's directory part followed by the match's name exactly; else null.
  const FoundFile* JustFoundAt(std::string_view oldPath) const;

  // The last match of the search under way was opened as the descriptor (-1: something else was
  // opened since).
  void NoteOpened(int fd);
  // The last match of the search under way when it was opened as the descriptor and its stamp has
  // not been asked for since; null otherwise. It is asked for once.
  const FoundFile* TakeOpened(int fd);
  // The descriptor that the search opened its last match as, for the caller to own; -1 when there
  // is none or it was taken.
  int TakeOpenMatch();

 private:
  static constexpr std::size_t kMaxIndex = std::numeric_limits<std::uint16_t>::max();
  std::vector<std::string> paths_{std::string()};
  std::vector<std::shared_ptr<SearchSnapshot>> snapshots_{nullptr};
  std::unordered_map<std::string, std::uint16_t> indexes_;
  std::size_t next_ = 0;
  std::shared_ptr<SearchSnapshot> active_;
};

}  // namespace dos::files
