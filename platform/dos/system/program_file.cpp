#include "platform/dos/system/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "platform/dos/files/host_path.h"
#include "platform/host/unique_fd.h"
#include "platform/runtime/error_codes.h"

namespace dos::system {
namespace {

// The first bytes of the two kinds of file that the host runs.
constexpr std::string_view kImageMagic = "\x7f" "ELF";
constexpr std::string_view kScriptMagic = "#!";

struct ErrnoCode {
  int error;
  int code;
};

constexpr std::array<ErrnoCode, 12> kErrnoCodes = {{
    {ENOENT, rt::kFileNotFound},
    {ENOTDIR, rt::kPathNotFound},
    {ELOOP, rt::kPathNotFound},
    {ENAMETOOLONG, rt::kPathNotFound},
    {EACCES, rt::kAccessDenied},
    {EPERM, rt::kAccessDenied},
    {EISDIR, rt::kAccessDenied},
    {ETXTBSY, rt::kAccessDenied},  // the file is being written
    {ENOMEM, rt::kNotEnoughMemory},
    {EAGAIN, rt::kNotEnoughMemory},  // no room for another process
    {E2BIG, rt::kNotEnoughMemory},   // arguments and environment do not fit
    {ENOEXEC, rt::kBadFormat},
}};

}  // namespace

int CheckProgramFile(const std::string& hostPath) {
  struct stat status {};
  if (stat(hostPath.c_str(), &status) != 0) return DosErrorOfErrno(errno);
  if (!S_ISREG(status.st_mode)) return rt::kAccessDenied;
  if (access(hostPath.c_str(), X_OK) != 0) return rt::kAccessDenied;
  const host::UniqueFd fd(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC));
  // A program that may be run but not read: the host can still run an executable image.
  if (!fd.valid()) return errno == EACCES ? 0 : DosErrorOfErrno(errno);
  std::array<char, 4> start{};
  ssize_t got = 0;
  do {
    got = read(fd.get(), start.data(), start.size());
  } while (got < 0 && errno == EINTR);
  const std::string_view head(start.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
  if (head.starts_with(kImageMagic) || head.starts_with(kScriptMagic)) return 0;
  return rt::kBadFormat;
}

int DosErrorOfErrno(int error) {
  for (const ErrnoCode& entry : kErrnoCodes) {
    if (entry.error == error) return entry.code;
  }
  return rt::kAccessDenied;
}

}  // namespace dos::system
