#include "platform/dos/system/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/dos/files/host_error.h"
#include "platform/dos/files/host_path.h"
#include "platform/dos/files/path_at.h"
#include "platform/host/read_all.h"
#include "platform/host/unique_fd.h"
#include "platform/runtime/error_codes.h"

namespace dos::system {
namespace {

// The first bytes of the two kinds of file that the host runs.
constexpr std::string_view kImageMagic =
    "\x7f"
    "ELF";
constexpr std::string_view kScriptMagic = "#!";
constexpr std::size_t kLongestMagic = std::max(kImageMagic.size(), kScriptMagic.size());

}  // namespace

int CheckProgramFile(const std::string& hostPath) {
  const files::PathAt program(hostPath);
  struct stat status {};
  if (!program.Stat(status)) return files::CodeOfErrno(errno);
  if (!S_ISREG(status.st_mode)) return rt::kAccessDenied;
  if (faccessat(program.directory(), program.name(), X_OK, 0) != 0) return rt::kAccessDenied;
  const host::UniqueFd fd(program.Open(O_RDONLY));
  // A program that may be run but not read: the host can still run an executable image.
  if (!fd.valid()) return errno == EACCES ? 0 : files::CodeOfErrno(errno);
  const std::string head = host::ReadAll(fd.get(), kLongestMagic).value_or("");
  if (head.starts_with(kImageMagic) || head.starts_with(kScriptMagic)) return 0;
  return rt::kBadFormat;
}

}  // namespace dos::system
