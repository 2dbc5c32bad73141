/*
 * Tells one process from a later one with the same id by pairing the id with the start time in
 * /proc/PID/stat. ThisProcess takes the pair, and IsRunning reads the line again and compares.
 * Both go through StatusOf, which gives nothing when the line cannot be read or parsed.
 */
#include "platform/dos/system/process_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <string>

#include "platform/host/read_all.h"
#include "platform/host/unique_fd.h"

namespace dos::system {
namespace {

// The stat line: "PID (NAME) STATE PPID ..." with the start time as its 22nd field. The name may
// hold blanks and parentheses, so the fields are counted from the last ")".
constexpr std::size_t kFieldsFromStateToStartTime = 19;
constexpr std::size_t kLongestStatLine = 4096;
constexpr char kZombie = 'Z';
constexpr char kDead = 'X';

std::optional<ProcessStatus> StatusOf(std::int64_t id) {
  const std::string path = "/proc/" + std::to_string(id) + "/stat";
  const host::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  const std::optional<std::string> line = host::ReadAll(fd.get(), kLongestStatLine);
  if (!line) return std::nullopt;
  return ParseProcessStatus(*line);
}

}  // namespace

std::optional<ProcessStatus> ParseProcessStatus(std::string_view statLine) {
  const std::size_t nameEnd = statLine.rfind(')');
  // The name must be followed by a blank and at least one more character, so that rest[0] below
  // exists.
  if (nameEnd == std::string_view::npos || nameEnd + 3 > statLine.size() || statLine[nameEnd + 1] != ' ') {
    return std::nullopt;
  }
  std::string_view rest = statLine.substr(nameEnd + 2);
  const char state = rest[0];
  // The rest begins at field 3, the state; dropping 19 fields leaves field 22 in front.
  for (std::size_t field = 0; field < kFieldsFromStateToStartTime; ++field) {
    const std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(blank + 1);
  }
  ProcessStatus status;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), status.startTime);
  // The number must end at a blank, a newline or the end of the text, so "12x" is refused.
  if (error != std::errc{} || (end != rest.data() + rest.size() && *end != ' ' && *end != '\n')) return std::nullopt;
  status.ended = state == kZombie || state == kDead;
  return status;
}

ProcessIdentity ThisProcess() {
  const std::int64_t id = getpid();
  const std::optional<ProcessStatus> status = StatusOf(id);
  return {id, status ? status->startTime : 0};
}

bool IsRunning(const ProcessIdentity& process) {
  const std::optional<ProcessStatus> status = StatusOf(process.id);
  // A zombie still has its id and start time, so the ended flag is tested as well.
  return status && !status->ended && status->startTime == process.startTime;
}

}  // namespace dos::system
