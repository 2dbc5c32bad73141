#pragma once
// Whether a host file can be run as a program, in the old system's error codes.
#include <string>

#include "platform/runtime/error_codes.h"

namespace dos::system {

// 0 for a file that may be run: a regular file (or a link to one) that the user may execute and
// that is an executable image or a "#!" script. rt::kAccessDenied for a directory, a file without
// permission to run or read it; rt::kBadFormat for any other content.
int CheckProgramFile(const std::string& hostPath);

}  // namespace dos::system
