// Splitting, searching for and expanding old-system file names.
#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "platform/dos/files/host_path.h"
#include "platform/dos/files/lookup_context.h"
#include "platform/dos/files/old_path.h"

namespace dos {

namespace {

constexpr char kListSeparator = ';';

// A directory does not count as a file here, so FSearch passes over one that bears the wanted
// name.
bool IsExistingFile(files::Lookups& lookups, std::string_view oldPath) {
  const files::ResolvedPath resolved = files::ResolveOldPath(lookups, oldPath);
  return resolved.error == 0 && !S_ISDIR(resolved.info.st_mode);
}

// The drive's current directory by old-system names.
std::vector<std::string> CurrentOldDirectory(files::Lookups& lookups, char drive) {
  const auto root = lookups.drives.Root(drive);
  if (!root) return {};
  return files::OldNamesOfHostComponents(lookups, *root, lookups.CurrentDirectory(drive));
}

}  // namespace

// Cuts the path without looking at the disk: "C:\A\B.TXT" gives "C:\A\", "B" and ".TXT". The
// directory keeps its last separator and the extension its dot, so the three pieces join up to the
// path again where each fits its string.
void FSplit(std::string_view path, rt::ShortString<67>& dir, rt::ShortString<8>& name, rt::ShortString<4>& ext) {
  const std::size_t lastSeparator = path.find_last_of("\\:");
  const std::size_t nameStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
  dir = path.substr(0, nameStart);
  const std::string_view file = path.substr(nameStart);
  // The first dot starts the extension, so "A.B.C" splits into "A" and ".B.C".
  const std::size_t dot = std::min(file.find('.'), file.size());
  name = file.substr(0, dot);
  ext = file.substr(dot);
}

// Tries the name as given, then behind each directory of the list in order. The result is the
// spelling that was found, not expanded to a full path, or an empty string when nothing matches.
rt::String FSearch(std::string_view name, std::string_view dirList) {
  files::Lookups& lookups = files::FacilityLookups();
  if (IsExistingFile(lookups, name)) return name;
  while (!dirList.empty()) {
    const std::size_t end = std::min(dirList.find(kListSeparator), dirList.size());
    const std::string_view entry = dirList.substr(0, end);
    dirList.remove_prefix(std::min(end + 1, dirList.size()));
    if (entry.empty()) continue;
    // After "C:" no backslash is added: "C:NAME" is relative to that drive's current directory,
    // "C:\NAME" to its root.
    const bool needsSeparator = entry.back() != '\\' && entry.back() != ':';
    const rt::String candidate = rt::Concat(entry, needsSeparator ? "\\" : "", name);
    if (IsExistingFile(lookups, candidate)) return candidate;
  }
  return {};
}

rt::String FExpand(std::string_view path) {
  files::Lookups& lookups = files::FacilityLookups();
  const files::OldPath parsed = files::ParseOldPath(path);
  std::vector<std::string> components =
      parsed.rooted ? std::vector<std::string>{} : CurrentOldDirectory(lookups, parsed.drive);
  // Dots are worked out on the old-system names, before any of the given components is looked up.
  for (const std::string& component : parsed.components) files::ApplyDots(components, component);
  const auto root = lookups.drives.Root(parsed.drive);
  const std::vector<std::string> shown = files::ShownOldNames(lookups, root ? *root : "", components);
  rt::String expanded = rt::Concat(std::string_view(&parsed.drive, 1), ":\\");
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // The prefix already ends in a backslash, so separators go only between names and the root
    // itself stays "C:\".
    if (i > 0) expanded += '\\';
    expanded += shown[i];
  }
  return expanded;
}

}  // namespace dos
