#pragma once
// The old system's attribute bits of host files.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dos::files {

// The extended attribute that Samba and Wine keep the old system's attribute bits in.
inline constexpr const char* kDosAttribName = "user.DOSATTRIB";

// The bits of the attribute's text form, "0x" and hexadecimal digits ("0x21"), optionally followed
// by a NUL; nothing for any other value.
std::optional<std::uint8_t> ParseDosAttrib(std::string_view value);

// A host file as a lookup names it: its name in its directory, the directory by its path and,
// where it is open, by its descriptor, which spares the kernel the walk down the path.
struct HostFile {
  std::string_view directoryPath;
  std::string_view name;  // empty where directoryPath is the file itself (the root, "." and "..")
  int directory = -1;     // the directory's open descriptor, -1 where it is not open
};

// The host file that a host path names, by its path alone.
HostFile HostFileAtPath(std::string_view hostPath);

// Reads the attributes of host files, remembering whether the host lacks the call that asks for
// an extended attribute by a directory's descriptor.
class AttributeReader {
 public:
  // The attributes of a host file, its status as stat gives it: the extended attribute's read-only,
  // hidden, system and archive bits where the file carries one, else read-only when the owner may
  // not write it, hidden for a name beginning with ".", archive for a regular file and system for
  // what is neither a regular file nor a directory. Directory from the file's type either way.
  // `open`, where not -1, is the file open, which is asked in place of its name.
  std::uint8_t Of(const HostFile& file, const struct stat& info, int open = -1);

 private:
  std::optional<std::uint8_t> Stored(const HostFile& file, int open);
  std::optional<ssize_t> AskAt(int directory, const std::string& name, std::span<char> value);

  bool atCallMissing_ = false;
};

}  // namespace dos::files
