#include "platform/dos/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/files/dos_names.h"
#include "platform/dos/files/drives.h"
#include "platform/dos/files/file_attributes.h"
#include "platform/dos/files/host_error.h"
#include "platform/dos/files/host_path.h"
#include "platform/dos/files/lookup_context.h"
#include "platform/dos/files/path_at.h"
#include "platform/host/host_text.h"
#include "platform/runtime/error_codes.h"
#include "platform/runtime/runtime.h"

namespace dos {

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

int Fail(int code, int& result) {
  result = code;
  return -1;
}

int OpenDescriptor(const std::string& hostPath, int flags, int notFound, int& result) {
  const int fd = files::PathAt(hostPath).Open(flags, kNewFileMode);
  return fd >= 0 ? fd : Fail(files::CodeOfErrno(errno, notFound), result);
}

// A new file takes the old-system name in lower case, as host files are usually named; it is
// found again in any case.
int Create(files::Lookups& lookups, const files::ResolvedPath& missing, int& result) {
  if (!files::IsShortName(missing.leaf)) return Fail(rt::kPathNotFound, result);
  std::string hostName = host::cp437::ToHostText(missing.leaf);
  for (char& c : hostName) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::string hostPath = files::JoinHostPath(missing.parent, hostName);
  // The new name is in no listing that a search under way read.
  lookups.searches.EndActive();
  const int fd = files::PathAt(hostPath).Open(O_WRONLY | O_CREAT | O_EXCL, kNewFileMode);
  if (fd >= 0) return fd;
  // Made by someone else since the directory was read: written over like any existing file.
  if (errno == EEXIST) return OpenDescriptor(hostPath, O_WRONLY | O_TRUNC, rt::kPathNotFound, result);
  return Fail(files::CodeOfErrno(errno, rt::kPathNotFound), result);
}

}  // namespace

int OpenHostFile(std::string_view name, rt::ChannelMode mode, int& result) {
  files::Lookups& lookups = files::FacilityLookups();
  const files::ResolvedPath resolved = files::ResolveOldPath(lookups, name);
  lookups.searches.NoteOpened(-1);
  const bool forOutput = mode == rt::ChannelMode::kOutput;
  if (resolved.error == rt::kFileNotFound && forOutput) return Create(lookups, resolved, result);
  if (resolved.error != 0) return Fail(resolved.error, result);
  if (S_ISDIR(resolved.info.st_mode)) return Fail(rt::kAccessDenied, result);
  if (!forOutput && resolved.foundIn >= 0) {
    // Just found by the search under way: as the search opened it, else on its directory's descriptor.
    int fd = lookups.searches.TakeOpenMatch();
    if (fd < 0) fd = openat(resolved.foundIn, resolved.foundName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(files::CodeOfErrno(errno, rt::kFileNotFound), result);
    lookups.searches.NoteOpened(fd);
    return fd;
  }
  if (!forOutput) return OpenDescriptor(resolved.host, O_RDONLY, rt::kFileNotFound, result);
  const std::uint8_t attributes = resolved.attributes
                                      ? *resolved.attributes
                                      : lookups.attributes.Of(files::HostFileAtPath(resolved.host), resolved.info);
  if ((attributes & ReadOnly) != 0) return Fail(rt::kAccessDenied, result);
  return OpenDescriptor(resolved.host, O_WRONLY | O_TRUNC, rt::kFileNotFound, result);
}

}  // namespace dos
