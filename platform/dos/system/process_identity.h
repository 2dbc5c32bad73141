#pragma once
// A process as the owner of something that it is to undo: its id and its start time, so that a
// process that has ended is never taken for a later one that the host gives the same id.
#include <cstdint>
#include <optional>
#include <string_view>

namespace dos::system {

struct ProcessIdentity {
  std::int64_t id = 0;
  std::uint64_t startTime = 0;  // clock ticks from the host's boot to the process's start
  bool operator==(const ProcessIdentity&) const = default;
};

// A process's line in /proc/PID/stat as far as it matters here: its start time, and whether it
// has ended (a zombie that its parent has not yet waited for has ended).
struct ProcessStatus {
  std::uint64_t startTime = 0;
  bool ended = false;
};
// Nothing when the line is not such a line.
std::optional<ProcessStatus> ParseProcessStatus(std::string_view statLine);

// This process, as it is now: a child made by fork is a process of its own.
ProcessIdentity ThisProcess();
// Whether the process still runs: it exists under its id, with its start time, and has not ended.
// A process whose status cannot be read counts as gone.
bool IsRunning(const ProcessIdentity& process);

}  // namespace dos::system
