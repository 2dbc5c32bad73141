#pragma once
// The old system's error codes: the operating system's, which its calls give and which a failed
// open leaves as the result code, and the run-time library's own. Every facility takes them from
// here.
namespace rt {

inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kBadFormat = 11;
inline constexpr int kInvalidDrive = 15;
inline constexpr int kNoMoreFiles = 18;

inline constexpr int kDiskWriteError = 101;    // a disk file took fewer bytes than it was given
inline constexpr int kFileNotOpen = 103;       // closing a channel that is not open
inline constexpr int kNotOpenForOutput = 105;  // writing to a channel that is not open for writing

}  // namespace rt
