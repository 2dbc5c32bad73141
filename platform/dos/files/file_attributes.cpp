#include "platform/dos/files/file_attributes.h"

#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>

#include "platform/dos/dos.h"
#include "platform/dos/files/host_path.h"
#include "platform/dos/files/lookup_context.h"
#include "platform/dos/files/path_at.h"
#include "platform/runtime/error_codes.h"

namespace dos::files {

namespace {

constexpr std::string_view kHexPrefix = "0x";
// The bits that the extended attribute decides; the directory bit always comes from the file type.
constexpr std::uint8_t kStoredBits = ReadOnly | Hidden | SysFile | Archive;
constexpr std::size_t kDosAttribMaxLength = 64;
using AttributeValue = std::array<char, kDosAttribMaxLength>;

// getxattrat(2), Linux 6.13, which the C library does not wrap yet; its number is the one of the
// table that every architecture shares from Linux 5.1 on.
#ifdef SYS_getxattrat
constexpr long kGetXattrAt = SYS_getxattrat;
#else
constexpr long kGetXattrAt = 464;
#endif

// The value and its size for getxattrat, as the kernel lays them out.
struct XattrArgs {
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};

}  // namespace

// The length of the attribute of a name in an open directory, or -1 with errno set; nothing where
// the kernel lacks the call (from then on), or where it refuses it: a sandbox that forbids the call
// and a file that may hold no user attribute (a FIFO, a device) both give EPERM, so the path decides.
std::optional<ssize_t> AttributeReader::AskAt(int directory, const std::string& name, std::span<char> value) {
  if (atCallMissing_) return std::nullopt;
  XattrArgs args{reinterpret_cast<std::uintptr_t>(value.data()), static_cast<std::uint32_t>(value.size()), 0};
  const long length = syscall(kGetXattrAt, directory, name.c_str(), 0, kDosAttribName, &args, sizeof args);
  if (length < 0 && errno == EPERM) return std::nullopt;
  if (length < 0 && errno == ENOSYS) {
    atCallMissing_ = true;
    return std::nullopt;
  }
  return static_cast<ssize_t>(length);
}

std::optional<std::uint8_t> AttributeReader::Stored(const HostFile& file, int open) {
  AttributeValue value{};
  std::optional<ssize_t> length;
  if (open >= 0) {
    length = fgetxattr(open, kDosAttribName, value.data(), value.size());
  } else if (file.directory >= 0 && !file.name.empty()) {
    length = AskAt(file.directory, std::string(file.name), value);
  }
  if (!length) {
    const std::string path =
        file.name.empty() ? std::string(file.directoryPath) : JoinHostPath(file.directoryPath, file.name);
    // A path past the host's limit is asked for from the directory that its pieces lead to.
    const PathAt at(path);
    if (at.directory() != AT_FDCWD) length = AskAt(at.directory(), at.name(), value);
    if (!length) length = at.Reached() ? getxattr(path.c_str(), kDosAttribName, value.data(), value.size()) : -1;
  }
  if (*length <= 0) return std::nullopt;
  return ParseDosAttrib(std::string_view(value.data(), static_cast<std::size_t>(*length)));
}

std::optional<std::uint8_t> ParseDosAttrib(std::string_view value) {
  if (!value.empty() && value.back() == '\0') value.remove_suffix(1);
  if (value.substr(0, kHexPrefix.size()) != kHexPrefix) return std::nullopt;
  value.remove_prefix(kHexPrefix.size());
  unsigned bits = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), bits, 16);
  if (error != std::errc{} || end != value.data() + value.size() || value.empty()) return std::nullopt;
  return static_cast<std::uint8_t>(bits & 0xFF);
}

HostFile HostFileAtPath(std::string_view hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  // The root, and a path that ends in a slash, name a directory by its path alone.
  if (slash == std::string_view::npos || slash + 1 == hostPath.size()) return {hostPath, {}};
  return {hostPath.substr(0, slash), hostPath.substr(slash + 1)};
}

std::uint8_t AttributeReader::Of(const HostFile& file, const struct stat& info, int open) {
  const std::uint8_t type = S_ISDIR(info.st_mode) ? Directory : 0;
  if (const auto stored = Stored(file, open)) return static_cast<std::uint8_t>((*stored & kStoredBits) | type);
  std::uint8_t bits = type;
  if (S_ISREG(info.st_mode)) bits |= Archive;
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) bits |= SysFile;
  if ((info.st_mode & S_IWUSR) == 0) bits |= ReadOnly;
  if (!file.name.empty() && file.name.front() == '.') bits |= Hidden;
  return bits;
}

}  // namespace dos::files

namespace dos {

std::uint16_t GetFileAttr(const rt::TextChannel& channel) {
  if (channel.name.empty()) {
    DosError = rt::kPathNotFound;
    return 0;
  }
  files::Lookups& lookups = files::FacilityLookups();
  // Named as the search under way names its last match: as the search found it, no path walked.
  if (const files::FoundFile* found = lookups.searches.JustFoundAt(channel.name)) {
    DosError = 0;
    return found->attributes;
  }
  const files::ResolvedPath resolved = files::ResolveOldPath(lookups, channel.name);
  if (resolved.error != 0) {
    DosError = static_cast<std::int16_t>(resolved.error);
    return 0;
  }
  DosError = 0;
  if (resolved.attributes) return *resolved.attributes;
  return lookups.attributes.Of(files::HostFileAtPath(resolved.host), resolved.info);
}

}  // namespace dos
