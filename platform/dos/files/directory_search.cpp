// Directory search: FindFirst and FindNext on the old system's wildcard and attribute rules.
#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

#include "platform/dos/dos.h"
#include "platform/dos/files/directory_listing.h"
#include "platform/dos/files/dos_names.h"
#include "platform/dos/files/file_attributes.h"
#include "platform/dos/files/file_stamps.h"
#include "platform/dos/files/host_error.h"
#include "platform/dos/files/host_path.h"
#include "platform/dos/files/lookup_context.h"
#include "platform/dos/files/old_path.h"
#include "platform/dos/files/path_at.h"
#include "platform/host/host_text.h"
#include "platform/runtime/error_codes.h"

namespace dos {

namespace {

constexpr std::size_t kMaxMaskLength = 79;
constexpr std::uint8_t kSearchMark = 0xA5;
// Directory, hidden and system entries are found only when the search asks for them.
constexpr std::uint8_t kOnlyWhenAsked = Directory | Hidden | SysFile;
constexpr std::size_t kLabelLength = 11;
constexpr std::size_t kLabelNameLength = 8;

// What a search keeps between calls, in the record's 21 bytes of search state.
struct SearchState {
  std::uint8_t mark;        // kSearchMark while the search is under way: a zeroed record is a fresh one
  std::uint16_t directory;  // index in the table of searched directories
  std::uint32_t position;   // the next slot of the directory to look at
  files::SearchForm pattern;
  std::uint8_t attributes;
  char drive;
  std::uint8_t atRoot;
};

// The state's layout in the record, byte by byte (little-endian numbers).
enum StateOffset : std::size_t {
  kMarkAt = 0,
  kDirectoryAt = 1,
  kPositionAt = 3,
  kPatternAt = 7,
  kAttributesAt = 18,
  kDriveAt = 19,
  kAtRootAt = 20,
};
static_assert(kAtRootAt < sizeof(FindRecord::fill), "the search state fits its 21 bytes");

void PutWord(std::uint8_t* at, std::uint32_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint32_t TakeWord(const std::uint8_t* at, std::size_t bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return value;
}

void Store(const SearchState& state, FindRecord& record) {
  std::uint8_t* fill = record.fill.data();
  record.fill.fill(0);
  fill[kMarkAt] = state.mark;
  PutWord(fill + kDirectoryAt, state.directory, 2);
  PutWord(fill + kPositionAt, state.position, 4);
  std::copy(state.pattern.begin(), state.pattern.end(), fill + kPatternAt);
  fill[kAttributesAt] = state.attributes;
  fill[kDriveAt] = static_cast<std::uint8_t>(state.drive);
  fill[kAtRootAt] = state.atRoot;
}

SearchState Load(const FindRecord& record) {
  const std::uint8_t* fill = record.fill.data();
  SearchState state{};
  state.mark = fill[kMarkAt];
  state.directory = static_cast<std::uint16_t>(TakeWord(fill + kDirectoryAt, 2));
  state.position = TakeWord(fill + kPositionAt, 4);
  std::copy(fill + kPatternAt, fill + kPatternAt + state.pattern.size(), state.pattern.begin());
  state.attributes = fill[kAttributesAt];
  state.drive = static_cast<char>(fill[kDriveAt]);
  state.atRoot = fill[kAtRootAt];
  return state;
}

// The drive's label: the last component of its host root, or the host's name for the host root,
// upper-cased, at most 11 characters, shown as 8.3 where it is longer than 8.
std::string LabelOf(const files::Lookups& lookups, char drive) {
  const auto root = lookups.drives.Root(drive);
  std::string source = root ? root->substr(root->rfind('/') + 1) : std::string();
  if (source.empty()) {
    utsname host{};
    if (uname(&host) == 0) source = host.nodename;
    source = source.substr(0, source.find('.'));
  }
  std::string label;
  for (const char c : files::UpperName(host::cp437::FromHostText(source, host::cp437::kMissingInName))) {
    if (label.size() == kLabelLength) break;
    label += files::IsShortName(std::string_view(&c, 1)) ? c : '_';
  }
  if (label.size() > kLabelNameLength) label.insert(kLabelNameLength, 1, '.');
  return label;
}

struct Candidate {
  std::string_view oldName;
  files::HostFile file;  // the label and the dot entries by their paths alone: they are never hidden
  bool label = false;
  bool regular = false;  // a regular file as the listing tells: see LookAt
};

std::string ParentOf(const std::string& hostDir) {
  const std::size_t slash = hostDir.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : hostDir.substr(0, slash);
}

void FillRecord(const Candidate& candidate, std::uint8_t attributes, const struct stat& info,
                files::StampPacker& stamps, FindRecord& record) {
  record.attr = attributes;
  record.time = stamps.Pack(info.st_mtim.tv_sec);
  const bool hasSize = S_ISREG(info.st_mode) && !candidate.label;
  record.size = hasSize ? static_cast<std::uint32_t>(std::min<std::uintmax_t>(
                              static_cast<std::uintmax_t>(info.st_size), std::numeric_limits<std::uint32_t>::max()))
                        : 0;
  record.name = candidate.oldName;
}

// The status of a candidate, following a link: an entry's probed by its name on the directory's
// descriptor; nothing for a name that is gone since the listing was read or whose target does not
// exist.
bool Probe(const files::HostFile& file, struct stat& info) {
  if (file.name.empty()) return files::PathAt(file.directoryPath).Stat(info);
  return fstatat(file.directory, std::string(file.name).c_str(), &info, 0) == 0;
}

// The status of a candidate, and for a regular file one that may be read, the file opened to be
// read: its status and its attributes are then asked of the open file, and the caller's open
// takes it, so that the kernel looks the name up once. Opened without following a link, and
// without waiting, so that what became something else since the listing was read is only
// looked at. Nothing where Probe finds nothing.
bool LookAt(const Candidate& candidate, struct stat& info, host::UniqueFd& opened) {
  if (candidate.regular && !candidate.file.name.empty()) {
    opened.Reset(openat(candidate.file.directory, std::string(candidate.file.name).c_str(),
                        O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    if (opened.valid() && fstat(opened.get(), &info) == 0 && S_ISREG(info.st_mode)) return true;
    opened.Reset();
  }
  return Probe(candidate.file, info);
}

// Keeps a match as the search's last, in the place of the one before it, whose strings it reuses.
void KeepFound(const Candidate& candidate, const struct stat& info, const FindRecord& record, host::UniqueFd opened,
               std::optional<files::FoundFile>& lastFound) {
  if (!lastFound) lastFound.emplace();
  files::FoundFile& found = *lastFound;
  found.hostName = candidate.file.name;
  found.oldName = candidate.oldName;
  found.info = info;
  found.attributes = record.attr;
  found.stamp = record.time;
  found.openedAs = -1;
  found.open = std::move(opened);
}

void EndSearch(files::Lookups& lookups, std::shared_ptr<files::SearchSnapshot>& snapshot, FindRecord& record) {
  if (snapshot != nullptr && snapshot.get() == lookups.searches.Active()) lookups.searches.EndActive();
  snapshot.reset();
  record.fill.fill(0);
  DosError = rt::kNoMoreFiles;
}

// Looks at the directory's slots from the state's position on: the label (in a drive's root, for
// a search that asks for labels), "." and ".." (in any other directory), then the entries of the
// snapshot in host-name order. Leaves the first match in the record.
void Continue(files::Lookups& lookups, SearchState state, FindRecord& record) {
  std::shared_ptr<files::SearchSnapshot>* slot =
      state.mark == kSearchMark ? lookups.searches.SnapshotAt(state.directory) : nullptr;
  if (slot == nullptr || *slot == nullptr || !lookups.searches.Activate(*slot)) {
    std::shared_ptr<files::SearchSnapshot> none;
    EndSearch(lookups, slot != nullptr ? *slot : none, record);
    return;
  }
  files::SearchSnapshot& snapshot = **slot;
  const std::string& hostDir = snapshot.hostDir;
  const auto& entries = snapshot.listing->entries;
  const bool labelOnly = state.attributes == VolumeID;
  const std::uint32_t labelSlots = state.atRoot != 0 && (state.attributes & VolumeID) != 0 ? 1 : 0;
  const std::uint32_t dotSlots = state.atRoot != 0 || labelOnly ? 0 : 2;
  const std::uint32_t slots = labelSlots + dotSlots + (labelOnly ? 0 : static_cast<std::uint32_t>(entries.size()));
  // What the label and ".." are named by; entries are named by their listing.
  std::string label;
  std::string parent;
  for (; state.position < slots; ++state.position) {
    Candidate candidate;
    const std::uint32_t p = state.position;
    if (p < labelSlots) {
      label = LabelOf(lookups, state.drive);
      candidate = {label, {hostDir, {}}, true};
    } else if (p < labelSlots + dotSlots) {
      const bool self = p == labelSlots;
      if (!self) parent = ParentOf(hostDir);
      candidate = {self ? "." : "..", {self ? hostDir : parent, {}}};
    }
    if (p >= labelSlots + dotSlots) {
      const files::ListingEntry& entry = entries[p - labelSlots - dotSlots];
      if (!files::MatchesPattern(state.pattern, entry.searchForm)) continue;
      candidate = {entry.oldName, {hostDir, entry.hostName, snapshot.directory.get()}, false, entry.regular};
    } else if (!files::MatchesPattern(state.pattern, files::SearchFormOf(candidate.oldName))) {
      continue;
    }
    struct stat info {};
    host::UniqueFd opened;
    if (!LookAt(candidate, info, opened)) continue;
    const std::uint8_t attributes =
        candidate.label ? VolumeID : lookups.attributes.Of(candidate.file, info, opened.get());
    if ((attributes & kOnlyWhenAsked & ~state.attributes) != 0) continue;
    FillRecord(candidate, attributes, info, snapshot.stamps, record);
    if (!candidate.file.name.empty()) {
      KeepFound(candidate, info, record, std::move(opened), snapshot.lastFound);
    }
    ++state.position;
    Store(state, record);
    DosError = 0;
    return;
  }
  EndSearch(lookups, *slot, record);
}

// The code of a search directory that cannot be searched: the old system's "path not found" for a
// drive that does not exist too.
std::int16_t SearchFailure(int resolveError) {
  return static_cast<std::int16_t>(resolveError == rt::kAccessDenied ? rt::kAccessDenied : rt::kPathNotFound);
}

}  // namespace

void FindFirst(std::string_view mask, std::uint16_t attr, FindRecord& record) {
  mask = mask.substr(0, kMaxMaskLength);
  record.fill.fill(0);
  const std::size_t lastSeparator = mask.find_last_of("\\/:");
  const std::size_t nameStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
  const std::string_view dirPart = mask.substr(0, nameStart);
  const std::string_view namePart = mask.substr(nameStart);
  files::Lookups& lookups = files::FacilityLookups();
  lookups.searches.EndActive();
  const files::ResolvedPath resolved = files::ResolveOldPath(lookups, dirPart);
  if (resolved.error != 0 || !S_ISDIR(resolved.info.st_mode)) {
    DosError = SearchFailure(resolved.error);
    return;
  }
  if (namePart.empty()) {
    DosError = rt::kNoMoreFiles;
    return;
  }
  const files::OldPath parsed = files::ParseOldPath(dirPart);
  auto listing = lookups.listings.List(resolved.host);
  if (listing == nullptr) {
    DosError = SearchFailure(files::CodeOfErrno(errno, rt::kPathNotFound));
    return;
  }
  auto snapshot = std::make_shared<files::SearchSnapshot>();
  snapshot->hostDir = resolved.host;
  snapshot->listing = std::move(listing);
  snapshot->workingDirectory = lookups.CurrentDirectory(files::kCurrentDrive);
  snapshot->maskDirectory = dirPart;
  SearchState state{};
  state.mark = kSearchMark;
  state.directory = lookups.searches.IndexOf(resolved.host);
  *lookups.searches.SnapshotAt(state.directory) = std::move(snapshot);
  state.pattern = files::SearchPatternOf(namePart);
  state.attributes = static_cast<std::uint8_t>(attr);
  state.drive = parsed.drive;
  state.atRoot = resolved.host == *lookups.drives.Root(parsed.drive) ? 1 : 0;
  Continue(lookups, state, record);
}

void FindNext(FindRecord& record) { Continue(files::FacilityLookups(), Load(record), record); }

}  // namespace dos
