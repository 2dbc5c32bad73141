/*
 * Translates errno values into the old system's error codes through one fixed table, with ENOENT
 * left to the caller's choice.
 */
#include "platform/dos/files/host_error.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace dos::files {

namespace {

struct ErrnoCode {
  int error;
  int code;
};

// The size must match the rows: a spare element would be zero-filled and turn errno 0 into code 0.
constexpr std::array<ErrnoCode, 13> kErrnoCodes = {{
    {ENOTDIR, rt::kPathNotFound},
    {ELOOP, rt::kPathNotFound},
    {ENAMETOOLONG, rt::kPathNotFound},
    {EMFILE, rt::kTooManyOpenFiles},
    {ENFILE, rt::kTooManyOpenFiles},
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

int CodeOfErrno(int error, int missing) {
  // Answered ahead of the table, which has no ENOENT row: a missing file and a missing directory
  // need different codes.
  if (error == ENOENT) return missing;
  const auto* entry =
      std::find_if(kErrnoCodes.begin(), kErrnoCodes.end(), [&](const ErrnoCode& e) { return e.error == error; });
  return entry != kErrnoCodes.end() ? entry->code : rt::kAccessDenied;
}

}  // namespace dos::files
