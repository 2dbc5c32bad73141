#pragma once
// Whether a host file can be run as a program, in the old system's error codes.
#include <string>

namespace dos::system {

inline constexpr int kAccessDenied = 5;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kBadFormat = 11;

// 0 for a file that may be run: a regular file (or a link to one) that the user may execute and
// that is an executable image or a "#!" script. kAccessDenied for a directory, a file without
// permission to run or read it; kBadFormat for any other content.
int CheckProgramFile(const std::string& hostPath);

// The old system's code for a failed fork or exec.
int DosErrorOfErrno(int error);

}  // namespace dos::system
