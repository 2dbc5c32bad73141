#include "platform/dos/system/machine_state.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <vector>

#include "platform/dos/system/unique_fd.h"

namespace dos::system {
namespace {

constexpr std::string_view kHeader = "kalvinor machine state 1";
constexpr std::string_view kBootIdFile = "/proc/sys/kernel/random/boot_id";
constexpr std::string_view kStateDirectory = "kalvinor";
constexpr std::string_view kStateName = "state";
constexpr std::string_view kLockSuffix = ".lock";
constexpr std::size_t kLargestStateFile = 4096;  // anything longer is not ours
constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateDirectory = 0700;

// The keys of the file's lines after the header, in their order.
constexpr std::string_view kBootIdKey = "boot-id";
constexpr std::string_view kClockOffsetKey = "clock-offset-ns";
constexpr std::string_view kBreakKey = "break-checking";
constexpr std::string_view kVerifyKey = "verify-checking";

// The whole file, or nothing when it cannot be read or is too large to be a state file.
std::optional<std::string> ReadSmallFile(const std::string& path) {
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::string text;
  std::array<char, 512> chunk{};
  for (;;) {
    const ssize_t got = read(fd.get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(chunk.data(), static_cast<std::size_t>(got));
    if (text.size() > kLargestStateFile) return std::nullopt;
  }
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// The value of the line "key value", or nothing when the line has another key.
std::optional<std::string_view> ValueOf(std::string_view line, std::string_view key) {
  if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ') {
    return std::nullopt;
  }
  return line.substr(key.size() + 1);
}

std::optional<std::int64_t> ParseInteger(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<bool> ParseFlag(std::string_view text) {
  if (text == "0") return false;
  if (text == "1") return true;
  return std::nullopt;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);  // a last line without its line end: cut short, so damaged
      lines.push_back({});
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
    return user->pw_dir;
  }
  return {};
}

// Makes the directories on the way to a file that are missing, private to the user.
void MakeParentDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), kPrivateDirectory);
  }
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes the text to a fresh file beside the state file, forces it to disk and renames it over
// the state file, so that a reader sees either the old file or the new one, never a mixture.
bool ReplaceFile(const std::string& path, std::string_view text) {
  std::string temporary = path + ".XXXXXX";
  const UniqueFd fd(mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return false;
  const bool written = WriteAll(fd.get(), text) && fsync(fd.get()) == 0;
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  const UniqueFd directory(open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.valid()) fsync(directory.get());
  return true;
}

MachineState StateOfFile(const std::string& path, std::string_view bootId) {
  const std::optional<std::string> text = ReadSmallFile(path);
  if (!text) return {};
  return ParseState(*text, bootId).value_or(MachineState{});
}

}  // namespace

std::string FormatState(const MachineState& state, std::string_view bootId) {
  std::string text(kHeader);
  const auto line = [&text](std::string_view key, std::string_view value) {
    text.append("\n").append(key).append(" ").append(value);
  };
  line(kBootIdKey, bootId);
  line(kClockOffsetKey, std::to_string(state.clockOffset));
  line(kBreakKey, state.breakChecking ? "1" : "0");
  line(kVerifyKey, state.verifyChecking ? "1" : "0");
  text.append("\n");
  return text;
}

std::optional<MachineState> ParseState(std::string_view text, std::string_view bootId) {
  const std::vector<std::string_view> lines = Lines(text);
  if (lines.size() != 5 || lines[0] != kHeader) return std::nullopt;
  const std::optional<std::string_view> fileBootId = ValueOf(lines[1], kBootIdKey);
  if (!fileBootId || *fileBootId != bootId) return std::nullopt;
  const std::optional<std::string_view> offsetText = ValueOf(lines[2], kClockOffsetKey);
  const std::optional<std::string_view> breakText = ValueOf(lines[3], kBreakKey);
  const std::optional<std::string_view> verifyText = ValueOf(lines[4], kVerifyKey);
  if (!offsetText || !breakText || !verifyText) return std::nullopt;
  const std::optional<std::int64_t> offset = ParseInteger(*offsetText);
  const std::optional<bool> breakChecking = ParseFlag(*breakText);
  const std::optional<bool> verifyChecking = ParseFlag(*verifyText);
  if (!offset || !breakChecking || !verifyChecking) return std::nullopt;
  return MachineState{*offset, *breakChecking, *verifyChecking};
}

std::string HostBootId() {
  std::string id = ReadSmallFile(std::string(kBootIdFile)).value_or("");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  // The id goes on one line of the state file; one that could break the line is not used.
  if (id.find_first_of("\n\r") != std::string::npos) return {};
  return id;
}

std::string StateFilePath() {
  if (const char* setting = std::getenv(std::string(kStateSetting).c_str());
      setting != nullptr && *setting != '\0') {
    return setting;
  }
  std::string base;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    base = runtime;
  } else {
    base = HomeDirectory() + "/.local/state";
  }
  return base.append("/").append(kStateDirectory).append("/").append(kStateName);
}

MachineState LoadMachineState() { return StateOfFile(StateFilePath(), HostBootId()); }

void UpdateMachineState(const std::function<void(MachineState&)>& change) {
  const std::string path = StateFilePath();
  MakeParentDirectories(path);
  const UniqueFd lock(open((path + std::string(kLockSuffix)).c_str(),
                           O_RDWR | O_CREAT | O_CLOEXEC, kPrivateFile));
  if (!lock.valid()) return;
  while (flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return;
  }
  const std::string bootId = HostBootId();
  MachineState state = StateOfFile(path, bootId);
  change(state);
  ReplaceFile(path, FormatState(state, bootId));
}

}  // namespace dos::system
