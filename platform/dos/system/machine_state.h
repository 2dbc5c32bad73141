#pragma once
// The emulated machine's state that outlives one run: the clock's offset from the host's clock and
// the Ctrl-Break checking and verify flags. It is kept in a small per-user file that records the
// host's boot id, so that a restart of the host brings back the defaults, as a restart of the
// machine would.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/system/process_identity.h"

namespace dos::system {

// A setting of the clock that its owner is to set back: the offset that the owner set last.
struct TemporaryClockSetting {
  ProcessIdentity owner;
  std::int64_t clockOffset = 0;
};

struct MachineState {
  // Nanoseconds added to the host's local time: the clock under every temporary setting, to which
  // it returns when they have all been set back.
  std::int64_t clockOffset = 0;
  bool breakChecking = false;
  bool verifyChecking = false;
  // The temporary settings of programs that still run, at most one for each, the one set last at
  // the end.
  std::vector<TemporaryClockSetting> temporaryClock;
};

// The offset of the clock as a program sees it: its own temporary setting, else the temporary
// setting made last, else the clock under them all.
std::int64_t ClockOffsetSeenBy(const MachineState& state, const ProcessIdentity& viewer);

// Where the state file is looked for: the setting KALVINOR_STATE names it; without it, it is
// "kalvinor/state" under XDG_RUNTIME_DIR where that is an absolute path, else under
// ~/.local/state in HOME (the user's entry of the password database where HOME is empty or unset).
// Given by the facility's start-up, from the environment as the platform read it; a state that
// lived in the process, since the file where it was looked for before failed, goes with the old
// place.
struct StateLocation {
  std::optional<std::string> setting;     // KALVINOR_STATE
  std::optional<std::string> runtimeDir;  // XDG_RUNTIME_DIR
  std::optional<std::string> home;        // HOME
};
void UseStateLocation(StateLocation location);

// The file's text for a state and a boot id. The boot id is also that of every owner of a
// temporary setting: a file from another boot is not read.
std::string FormatState(const MachineState& state, std::string_view bootId);
// The state of a file's text, of this format or of the one before it, which had no temporary
// settings; nothing when the text is damaged or was written under another boot.
std::optional<MachineState> ParseState(std::string_view text, std::string_view bootId);

// The host's boot id; empty when it cannot be read.
std::string HostBootId();
// The state file, where the location given says (StateLocation).
std::string StateFilePath();
// The directory of the state file, made private to the user where it is missing and reached as
// OpenOwnDirectory reaches one, nothing where it cannot be: the place for what else the program
// keeps of its own.
std::optional<std::string> StateDirectory();

// The state as the file holds it, without the temporary settings of programs that have ended,
// which are so set back; the defaults when the file is missing, damaged, from another boot or
// with a clock offset outside the years 1980 to 2099. The state file and its lock file are
// used only where they are regular files reached without a symbolic link, in a directory that
// OpenOwnDirectory reaches. A file there that is no state file (not empty, and beginning with no
// header of the format) is never written over: the state lives in the process, and the program
// says so once, at its end (rt::NoticeAtEnd).
MachineState LoadMachineState();
// Reads, changes and writes back the state under the file's lock, so that programs setting it at
// the same time never lose or corrupt each other's change; the change finds the temporary
// settings of programs that have ended left out. The file is replaced atomically, and a program
// that ends during the write leaves no file of its own behind. When the file cannot be read or
// written, the lock not had within a second, the host's boot id not read or more temporary
// settings made than the file keeps, the state lives in the process for the rest of the run,
// silently: the old system's calls report nothing, and what is set still reads back.
void UpdateMachineState(const std::function<void(MachineState&)>& change);

}  // namespace dos::system
