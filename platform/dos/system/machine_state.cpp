#include "platform/dos/system/machine_state.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos/system/calendar.h"
#include "platform/dos/system/host_clock.h"
#include "platform/dos/system/own_directory.h"
#include "platform/dos/system/process_identity.h"
#include "platform/host/host_environment.h"
#include "platform/host/read_all.h"
#include "platform/host/setting.h"
#include "platform/host/unique_fd.h"
#include "platform/host/write_all.h"
#include "platform/runtime/runtime.h"

namespace dos::system {
namespace {

// The machine's state as this process keeps it, made anew by UseStateLocation: where the state
// file is looked for, and, once the file has failed, the state itself for the rest of the run.
struct StateKeeping {
  StateLocation location;
  std::optional<MachineState> inProcess;
};
StateKeeping kept;

// This format, and the one before it, which had the same lines but no temporary settings.
constexpr std::string_view kHeader = "kalvinor machine state 2";
constexpr std::string_view kFirstHeader = "kalvinor machine state 1";
// What both begin with: a file that does not is not a state file, and is never written over (an
// empty one, which loses nothing, is).
constexpr std::string_view kHeaderStem = "kalvinor machine state ";
constexpr std::string_view kBootIdFile = "/proc/sys/kernel/random/boot_id";
constexpr std::string_view kStateDirectory = "kalvinor";
constexpr std::string_view kStateName = "state";
constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kTemporarySuffix = ".new";
// Another program holds the lock only for one read, change and write: a lock held longer than this
// is not let go soon, and the state then lives in the process.
constexpr std::chrono::milliseconds kLockWait{1000};
constexpr std::chrono::milliseconds kLockRetry{1};
// The years that the machine's clock shows; an offset that leads elsewhere is damage.
constexpr int kFirstClockYear = 1980;
constexpr int kLastClockYear = 2099;
// Room for a temporary setting of each of many programs at once; a longer file is not ours.
constexpr std::size_t kMostTemporarySettings = 512;
constexpr std::size_t kLargestStateFile = 65536;
constexpr mode_t kPrivateFile = 0600;

// The keys of the file's lines after the header, in their order.
constexpr std::string_view kBootIdKey = "boot-id";
constexpr std::string_view kClockOffsetKey = "clock-offset-ns";
constexpr std::string_view kBreakKey = "break-checking";
constexpr std::string_view kVerifyKey = "verify-checking";
// Then one line for each temporary setting, the one set last at the end: "temporary-clock PID
// START-TIME OFFSET".
constexpr std::string_view kTemporaryClockKey = "temporary-clock";
constexpr std::size_t kFixedLines = 5;

// Opens a file in a directory only where it is a regular file reached without a symbolic link: a
// FIFO, a device or a directory in its place never blocks the program, a link never leads it
// elsewhere.
host::UniqueFd OpenRegularFile(int directory, const std::string& name, int flags) {
  host::UniqueFd fd(openat(directory, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kPrivateFile));
  struct stat info {};
  if (fd.valid() && (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))) {
    fd.Reset();
    errno = EINVAL;
  }
  return fd;
}

// kForeign: a file too large to be a state file, or, for the state file, one that begins with
// no header of its format.
enum class FileText { kRead, kMissing, kUnreadable, kForeign };

// The whole file: missing, unreadable, or read when it is small enough to be a state file.
FileText ReadSmallFile(int directory, const std::string& name, std::string& text) {
  const host::UniqueFd fd = OpenRegularFile(directory, name, O_RDONLY);
  if (!fd.valid()) return errno == ENOENT ? FileText::kMissing : FileText::kUnreadable;
  std::optional<std::string> read = host::ReadAll(fd.get(), kLargestStateFile + 1);
  if (!read) return FileText::kUnreadable;
  if (read->size() > kLargestStateFile) return FileText::kForeign;
  text = std::move(*read);
  return FileText::kRead;
}

// The value of the line "key value", or nothing when the line has another key.
std::optional<std::string_view> ValueOf(std::string_view line, std::string_view key) {
  if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ') {
    return std::nullopt;
  }
  return line.substr(key.size() + 1);
}

template <class Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "PID START-TIME OFFSET", each a number.
std::optional<TemporaryClockSetting> ParseTemporarySetting(std::string_view text) {
  const std::size_t firstBlank = text.find(' ');
  if (firstBlank == std::string_view::npos) return std::nullopt;
  const std::size_t secondBlank = text.find(' ', firstBlank + 1);
  if (secondBlank == std::string_view::npos) return std::nullopt;
  const auto id = ParseNumber<std::int64_t>(text.substr(0, firstBlank));
  const auto startTime = ParseNumber<std::uint64_t>(text.substr(firstBlank + 1, secondBlank - firstBlank - 1));
  const auto offset = ParseNumber<std::int64_t>(text.substr(secondBlank + 1));
  if (!id || *id <= 0 || !startTime || !offset) return std::nullopt;
  return TemporaryClockSetting{{*id, *startTime}, *offset};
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
  if (const std::optional<std::string>& home = kept.location.home; home && !home->empty()) return *home;
  if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
    return user->pw_dir;
  }
  return {};
}

// The state file's directory, opened, and the file's name in it.
struct StatePlace {
  host::UniqueFd directory;
  std::string name;
};

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The place of the state file at the path, its directory made where it is missing and `make` is
// set; nothing where the directory cannot be reached as OpenOwnDirectory reaches one.
std::optional<StatePlace> OpenStatePlace(const std::string& path, bool make) {
  std::string name = path.substr(path.rfind('/') + 1);
  if (name.empty()) return std::nullopt;
  host::UniqueFd directory = OpenOwnDirectory(DirectoryOf(path), make);
  if (!directory.valid()) return std::nullopt;
  return StatePlace{std::move(directory), std::move(name)};
}

// Signals that end the program wait while they are blocked, so that it never ends between
// giving the new file a name and renaming it over the state file.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

// Writes the text to a file without a name in the state file's directory, then names it and
// renames it over the state file, so that a reader sees either the old file or the new one, never
// a mixture, and an end during the write leaves nothing behind. Nothing is forced to disk: the
// state counts only until the host restarts, and a crash that loses what the host has not yet
// written restarts it, so a flush would only hold the lock longer.
bool ReplaceFile(const StatePlace& place, std::string_view text) {
  const int directory = place.directory.get();
  const std::string temporary = place.name + std::string(kTemporarySuffix);
  host::UniqueFd fd(openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kPrivateFile));
  // A file system without unnamed files: the named one is made with the signals held throughout.
  std::optional<SignalsHeld> heldThroughout;
  if (!fd.valid()) {
    heldThroughout.emplace();
    fd.Reset(openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kPrivateFile));
    if (!fd.valid()) return false;
  }
  const bool named = heldThroughout.has_value();
  if (!host::WriteAll(fd.get(), text)) {
    if (named) unlinkat(directory, temporary.c_str(), 0);
    return false;
  }
  {
    const SignalsHeld held;
    if (!named) {
      const std::string unnamed = "/proc/self/fd/" + std::to_string(fd.get());
      unlinkat(directory, temporary.c_str(), 0);  // left by a run that was killed outright
      if (linkat(AT_FDCWD, unnamed.c_str(), directory, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) return false;
    }
    if (renameat(directory, temporary.c_str(), directory, place.name.c_str()) != 0) {
      unlinkat(directory, temporary.c_str(), 0);
      return false;
    }
  }
  return true;
}

// The host's local time plus the offset, when that lies in the years the machine's clock can
// show; nothing otherwise, the offset then being damage.
bool OffsetInRange(std::int64_t offset, std::int64_t hostNow) {
  std::int64_t moment = 0;
  if (__builtin_add_overflow(hostNow, offset, &moment)) return false;
  const int year = DateFromDays(DayOf(moment)).year;
  return year >= kFirstClockYear && year <= kLastClockYear;
}

// Sets back the temporary settings of programs that have ended: killed, or ended in a way that
// gave them no time to set back themselves.
void LeaveOutEndedOwners(MachineState& state) {
  if (state.temporaryClock.empty()) return;
  const ProcessIdentity self = ThisProcess();
  std::erase_if(state.temporaryClock, [&self](const TemporaryClockSetting& setting) {
    return setting.owner != self && !IsRunning(setting.owner);
  });
}

// A file of another kind where the state file should be is left as it is, and said so at the end.
void LeaveForeignFile() {
  const std::optional<std::string>& setting = kept.location.setting;
  const std::string named = setting ? std::string(host::kStateSetting) + "=" + host::VisibleText(*setting)
                                    : host::VisibleText(StateFilePath());
  rt::NoticeAtEnd(named + ": not a state file, so left as it is; the machine's state lived in the program");
}

// The state that the file holds: the defaults when it is missing, damaged, from another boot or
// with an offset out of range, and without the temporary settings of programs that have ended;
// nothing when it cannot be read, when it is no state file, or when the host's boot id cannot be
// read, so that no earlier state can be told from this boot's.
std::optional<MachineState> StateOfFile(const StatePlace& place, std::string_view bootId) {
  if (bootId.empty()) return std::nullopt;
  std::string text;
  FileText read = ReadSmallFile(place.directory.get(), place.name, text);
  if (read == FileText::kRead && !text.empty() && !text.starts_with(kHeaderStem)) read = FileText::kForeign;
  switch (read) {
    case FileText::kMissing:
      return MachineState{};
    case FileText::kForeign:
      LeaveForeignFile();
      return std::nullopt;
    case FileText::kUnreadable:
      return std::nullopt;
    case FileText::kRead:
      break;
  }
  std::optional<MachineState> state = ParseState(text, bootId);
  if (!state) return MachineState{};
  const std::int64_t hostNow = HostLocalNow();
  const bool inRange = std::all_of(
      state->temporaryClock.begin(), state->temporaryClock.end(),
      [hostNow](const TemporaryClockSetting& setting) { return OffsetInRange(setting.clockOffset, hostNow); });
  if (!inRange || !OffsetInRange(state->clockOffset, hostNow)) return MachineState{};
  LeaveOutEndedOwners(*state);
  return state;
}

// Holds the lock file's lock, waiting at most kLockWait for another program to let it go.
bool LockWithin(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kLockRetry);
  }
  return true;
}

}  // namespace

void UseStateLocation(StateLocation location) { kept = StateKeeping{std::move(location), std::nullopt}; }

std::int64_t ClockOffsetSeenBy(const MachineState& state, const ProcessIdentity& viewer) {
  const auto own = std::find_if(state.temporaryClock.begin(), state.temporaryClock.end(),
                                [&viewer](const TemporaryClockSetting& setting) { return setting.owner == viewer; });
  if (own != state.temporaryClock.end()) return own->clockOffset;
  return state.temporaryClock.empty() ? state.clockOffset : state.temporaryClock.back().clockOffset;
}

std::string FormatState(const MachineState& state, std::string_view bootId) {
  std::string text(kHeader);
  const auto line = [&text](std::string_view key, std::string_view value) {
    text.append("\n").append(key).append(" ").append(value);
  };
  line(kBootIdKey, bootId);
  line(kClockOffsetKey, std::to_string(state.clockOffset));
  line(kBreakKey, state.breakChecking ? "1" : "0");
  line(kVerifyKey, state.verifyChecking ? "1" : "0");
  for (const TemporaryClockSetting& setting : state.temporaryClock) {
    line(kTemporaryClockKey, std::to_string(setting.owner.id) + " " + std::to_string(setting.owner.startTime) + " " +
                                 std::to_string(setting.clockOffset));
  }
  text.append("\n");
  return text;
}

std::optional<MachineState> ParseState(std::string_view text, std::string_view bootId) {
  const std::vector<std::string_view> lines = Lines(text);
  if (lines.size() < kFixedLines) return std::nullopt;
  const bool firstFormat = lines[0] == kFirstHeader && lines.size() == kFixedLines;
  if (lines[0] != kHeader && !firstFormat) return std::nullopt;
  if (lines.size() - kFixedLines > kMostTemporarySettings) return std::nullopt;
  const std::optional<std::string_view> fileBootId = ValueOf(lines[1], kBootIdKey);
  if (!fileBootId || *fileBootId != bootId) return std::nullopt;
  const std::optional<std::string_view> offsetText = ValueOf(lines[2], kClockOffsetKey);
  const std::optional<std::string_view> breakText = ValueOf(lines[3], kBreakKey);
  const std::optional<std::string_view> verifyText = ValueOf(lines[4], kVerifyKey);
  if (!offsetText || !breakText || !verifyText) return std::nullopt;
  const std::optional<std::int64_t> offset = ParseNumber<std::int64_t>(*offsetText);
  const std::optional<bool> breakChecking = ParseFlag(*breakText);
  const std::optional<bool> verifyChecking = ParseFlag(*verifyText);
  if (!offset || !breakChecking || !verifyChecking) return std::nullopt;
  MachineState state{*offset, *breakChecking, *verifyChecking, {}};
  for (std::size_t i = kFixedLines; i < lines.size(); ++i) {
    const std::optional<std::string_view> settingText = ValueOf(lines[i], kTemporaryClockKey);
    const std::optional<TemporaryClockSetting> setting =
        settingText ? ParseTemporarySetting(*settingText) : std::nullopt;
    if (!setting) return std::nullopt;
    state.temporaryClock.push_back(*setting);
  }
  return state;
}

std::string HostBootId() {
  std::string id;
  if (ReadSmallFile(AT_FDCWD, std::string(kBootIdFile), id) != FileText::kRead) return {};
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  // The id goes on one line of the state file; one that could break the line is not used.
  if (id.find_first_of("\n\r") != std::string::npos) return {};
  return id;
}

std::string StateFilePath() {
  if (kept.location.setting) return *kept.location.setting;
  std::string base;
  if (const std::optional<std::string>& runtime = kept.location.runtimeDir; runtime && runtime->starts_with('/')) {
    base = *runtime;
  } else {
    base = HomeDirectory() + "/.local/state";
  }
  return base.append("/").append(kStateDirectory).append("/").append(kStateName);
}

std::optional<std::string> StateDirectory() {
  const std::string path = StateFilePath();
  if (!OpenStatePlace(path, true)) return std::nullopt;
  return DirectoryOf(path);
}

MachineState LoadMachineState() {
  std::optional<MachineState>& inProcess = kept.inProcess;
  if (!inProcess) {
    // A directory that is missing, or not the user's own, holds no state.
    const std::optional<StatePlace> place = OpenStatePlace(StateFilePath(), false);
    if (!place) return MachineState{};
    if (std::optional<MachineState> fromFile = StateOfFile(*place, HostBootId())) return *fromFile;
    inProcess = MachineState{};
  }
  LeaveOutEndedOwners(*inProcess);
  return *inProcess;
}

void UpdateMachineState(const std::function<void(MachineState&)>& change) {
  std::optional<MachineState>& inProcess = kept.inProcess;
  if (inProcess) {
    LeaveOutEndedOwners(*inProcess);
    change(*inProcess);
    return;
  }
  const std::string bootId = HostBootId();
  const std::optional<StatePlace> place = OpenStatePlace(StateFilePath(), true);
  if (!place) {
    inProcess = MachineState{};
    change(*inProcess);
    return;
  }
  const host::UniqueFd lock =
      OpenRegularFile(place->directory.get(), place->name + std::string(kLockSuffix), O_RDWR | O_CREAT);
  const bool locked = lock.valid() && LockWithin(lock.get());
  // Without the lock the file is still read, so the change applies to what it holds.
  std::optional<MachineState> state = StateOfFile(*place, bootId);
  MachineState changed = state.value_or(MachineState{});
  change(changed);
  if (locked && state && changed.temporaryClock.size() <= kMostTemporarySettings &&
      ReplaceFile(*place, FormatState(changed, bootId)))
    return;
  inProcess = changed;
}

}  // namespace dos::system
