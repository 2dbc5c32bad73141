/*
 * Splits the text of an old-system path into drive, root flag and components, without asking the
 * host. Dots stay among the parsed components until ApplyDots applies them one at a time to a list
 * that its caller builds.
 */
#include "platform/dos/files/old_path.h"

#include "platform/dos/files/drives.h"

namespace dos::files {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// For example, "c:\DIR//FILE.TXT" gives drive C, rooted, with DIR and FILE.TXT; "C:FILE.TXT" is
// not rooted.
OldPath ParseOldPath(std::string_view path) {
  OldPath parsed{kCurrentDrive, false, {}};
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = path[0];
    parsed.drive = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
    path.remove_prefix(2);
  }
  parsed.rooted = !path.empty() && IsSeparator(path.front());
  std::string component;
  for (const char c : path) {
    if (!IsSeparator(c)) {
      component += c;
    } else if (!component.empty()) {
      parsed.components.push_back(std::move(component));
      // A moved-from string has no promised content, so it is cleared before the next component.
      component.clear();
    }
  }
  if (!component.empty()) parsed.components.push_back(std::move(component));
  return parsed;
}

void ApplyDots(std::vector<std::string>& components, std::string_view component) {
  if (component == ".") return;
  if (component == "..") {
    if (!components.empty()) components.pop_back();
    return;
  }
  components.emplace_back(component);
}

}  // namespace dos::files
