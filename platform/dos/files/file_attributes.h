#pragma once
// The old system's attribute bits of host files.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dos::files {

// The extended attribute that Samba and Wine keep the old system's attribute bits in.
inline constexpr const char* kDosAttribName = "user.DOSATTRIB";

// The bits of the attribute's text form, "0x" and hexadecimal digits ("0x21"), optionally followed
// by a NUL; nothing for any other value.
std::optional<std::uint8_t> ParseDosAttrib(std::string_view value);

// The attributes of a host file, its status as stat gives it: the extended attribute's read-only,
// hidden, system and archive bits where the file carries one, else read-only when the owner may
// not write it, hidden for a name beginning with ".", archive for a regular file and system for
// what is neither a regular file nor a directory. Directory from the file's type either way.
std::uint8_t AttributesOf(const std::string& hostPath, std::string_view hostName, const struct stat& info);

}  // namespace dos::files
