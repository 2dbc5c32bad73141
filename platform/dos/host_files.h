#pragma once
// Opening a file by its old-system name for the run-time library's text channels.
#include <string_view>

#include "platform/runtime/text_channel.h"

namespace dos {

// Opens the host file behind an old-system name (drive, "\" or "/" separators, any case, aliases)
// read-only for ChannelMode::kInput, created or truncated for ChannelMode::kOutput. Returns the file
// descriptor, or -1 with result set to the old system's code (2 file not found, 3 path not found,
// 4 too many open files, 5 access denied, 15 invalid drive, ...).
int OpenHostFile(std::string_view name, rt::ChannelMode mode, int& result);

}  // namespace dos
