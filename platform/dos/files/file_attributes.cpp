#include "platform/dos/files/file_attributes.h"

#include <sys/xattr.h>

#include <array>
#include <charconv>

#include "platform/dos/dos.h"
#include "platform/dos/files/host_path.h"
#include "platform/runtime/error_codes.h"

namespace dos::files {

namespace {

constexpr std::string_view kHexPrefix = "0x";
// The bits that the extended attribute decides; the directory bit always comes from the file type.
constexpr std::uint8_t kStoredBits = ReadOnly | Hidden | SysFile | Archive;
constexpr std::size_t kDosAttribMaxLength = 64;

std::optional<std::uint8_t> StoredAttributes(const std::string& hostPath) {
  std::array<char, kDosAttribMaxLength> value{};
  const ssize_t length = getxattr(hostPath.c_str(), kDosAttribName, value.data(), value.size());
  if (length <= 0) return std::nullopt;
  return ParseDosAttrib(std::string_view(value.data(), static_cast<std::size_t>(length)));
}

}  // namespace

std::optional<std::uint8_t> ParseDosAttrib(std::string_view value) {
  if (!value.empty() && value.back() == '\0') value.remove_suffix(1);
  if (value.substr(0, kHexPrefix.size()) != kHexPrefix) return std::nullopt;
  value.remove_prefix(kHexPrefix.size());
  unsigned bits = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), bits, 16);
  if (error != std::errc{} || end != value.data() + value.size() || value.empty()) return std::nullopt;
  return static_cast<std::uint8_t>(bits & 0xFF);
}

std::uint8_t AttributesOf(const std::string& hostPath, std::string_view hostName, const struct stat& info) {
  const std::uint8_t type = S_ISDIR(info.st_mode) ? Directory : 0;
  if (const auto stored = StoredAttributes(hostPath)) return static_cast<std::uint8_t>((*stored & kStoredBits) | type);
  std::uint8_t bits = type;
  if (S_ISREG(info.st_mode)) bits |= Archive;
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) bits |= SysFile;
  if ((info.st_mode & S_IWUSR) == 0) bits |= ReadOnly;
  if (!hostName.empty() && hostName.front() == '.') bits |= Hidden;
  return bits;
}

}  // namespace dos::files

namespace dos {

std::uint16_t GetFileAttr(const rt::TextChannel& channel) {
  if (channel.name.empty()) {
    DosError = rt::kPathNotFound;
    return 0;
  }
  const files::ResolvedPath resolved = files::ResolveOldPath(channel.name);
  if (resolved.error != 0) {
    DosError = static_cast<std::int16_t>(resolved.error);
    return 0;
  }
  DosError = 0;
  if (resolved.attributes) return *resolved.attributes;
  const std::size_t slash = resolved.host.rfind('/');
  return files::AttributesOf(resolved.host, std::string_view(resolved.host).substr(slash + 1), resolved.info);
}

}  // namespace dos
