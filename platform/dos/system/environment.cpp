/*
 * Finds a variable in the host's environment and converts its value for the program. PATH goes
 * through the list conversion, which asks a callback for each directory's old form; other values
 * are only converted to code page 437.
 */
#include "platform/dos/system/environment.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/dos/dos.h"
#include "platform/dos/files/host_path.h"
#include "platform/dos/files/lookup_context.h"
#include "platform/host/host_text.h"

namespace dos {
namespace system {
namespace {

constexpr std::size_t kLongestName = 31;
constexpr std::string_view kPathName = "PATH";
constexpr char kHostListSeparator = ':';
constexpr char kOldListSeparator = ';';

}  // namespace

std::string OldFormOfPathList(std::string_view hostList,
                              const std::function<std::string(std::string_view)>& oldFormOfDirectory) {
  std::string list;
  for (;;) {
    const std::size_t end = hostList.find(kHostListSeparator);
    const std::string_view directory = hostList.substr(0, end);
    if (!directory.empty()) {
      const std::string oldForm = oldFormOfDirectory(directory);
      if (!oldForm.empty() && oldForm.find(kOldListSeparator) == std::string::npos) {
        if (!list.empty()) list += kOldListSeparator;
        list += oldForm;
      }
    }
    // The last entry must return here: npos + 1 wraps to 0, so nothing would be removed and the
    // loop would never end.
    if (end == std::string_view::npos) return list;
    hostList.remove_prefix(end + 1);
  }
}

}  // namespace system

rt::String EnvValue(std::string_view name) {
  // A longer name is looked up by its first 31 characters.
  std::string key(name.substr(0, system::kLongestName));
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // With the '=' in the key, PATH can't match an entry such as PATHEXT=x. The key is upper case
  // and the comparison exact, so a host variable named in lower case isn't found.
  key += '=';
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.substr(0, key.size()) != key) continue;
    const std::string_view value = text.substr(key.size());
    if (key.substr(0, key.size() - 1) != system::kPathName) return rt::String(host::cp437::FromHostText(value));
    files::Lookups& lookups = files::FacilityLookups();
    return rt::String(system::OldFormOfPathList(
        value, [&](std::string_view directory) { return files::OldFormOfHostPath(lookups, directory); }));
  }
  return {};
}

}  // namespace dos
