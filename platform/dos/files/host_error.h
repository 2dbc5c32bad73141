#pragma once
// The old system's codes for what the host's calls report: one table for every lookup, open,
// listing and program start of the facility.
#include "platform/runtime/error_codes.h"

namespace dos::files {

// The code of an errno value. ENOENT gives `missing`, which depends on what a call looked for:
// the file itself (2) or a directory on the way (3). An error that the table does not name is
// access denied, as the old system answers what it refuses.
int CodeOfErrno(int error, int missing = rt::kFileNotFound);

}  // namespace dos::files
