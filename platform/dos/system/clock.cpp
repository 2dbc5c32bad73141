// The emulated machine's clock: the host's local time plus the machine's own offset. Setting it
// changes only the offset, so the host's clock is never touched and the set clock runs on. A
// temporary setting is kept beside the offset with its owner, so that it can be dropped whoever
// ends first, and when its owner is killed.
#include <algorithm>
#include <cstdint>

#include "platform/dos/dos.h"
#include "platform/dos/system/calendar.h"
#include "platform/dos/system/host_clock.h"
#include "platform/dos/system/machine_state.h"
#include "platform/dos/system/process_identity.h"

namespace dos {
namespace {

using system::CalendarDate;
using system::MachineState;
using system::TemporaryClockSetting;
using system::TimeOfDay;

// How many TemporaryClockSettings of this process live; its settings are temporary while any do.
int temporaryScopes = 0;

std::uint16_t Word(int value) { return static_cast<std::uint16_t>(value); }

std::int64_t MachineNow() {
  return system::HostLocalNow() + system::ClockOffsetSeenBy(system::LoadMachineState(), system::ThisProcess());
}

void DropTemporarySetting(MachineState& state, const system::ProcessIdentity& owner) {
  std::erase_if(state.temporaryClock,
                [&owner](const TemporaryClockSetting& setting) { return setting.owner == owner; });
}

// The owner's temporary setting, made the one set last.
void SetTemporaryOffset(MachineState& state, const system::ProcessIdentity& owner, std::int64_t offset) {
  DropTemporarySetting(state, owner);
  state.temporaryClock.push_back({owner, offset});
}

// Moves the clock so that it shows the moment that `target` computes from the moment it shows
// now. Both are read under the state file's lock, so a concurrent set is never undone. A setting
// that is not temporary is the clock under every temporary setting, which it replaces.
template <class Target>
void SetMachineClock(Target target) {
  const system::ProcessIdentity self = system::ThisProcess();
  system::UpdateMachineState([&target, &self](MachineState& state) {
    const std::int64_t hostNow = system::HostLocalNow();
    const std::int64_t offset = target(hostNow + system::ClockOffsetSeenBy(state, self)) - hostNow;
    if (temporaryScopes > 0) {
      SetTemporaryOffset(state, self, offset);
    } else {
      state.clockOffset = offset;
      state.temporaryClock.clear();
    }
  });
}

}  // namespace

void GetClockDate(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day, std::uint16_t& dayOfWeek) {
  const std::int64_t days = system::DayOf(MachineNow());
  const CalendarDate date = system::DateFromDays(days);
  year = Word(date.year);
  month = Word(date.month);
  day = Word(date.day);
  dayOfWeek = Word(system::DayOfWeek(days));
}

void SetClockDate(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
  const CalendarDate date{year, month, day};
  if (!system::IsSettableDate(date)) return;
  SetMachineClock([&date](std::int64_t now) {
    const std::int64_t timeOfDay = now - system::DayOf(now) * system::kNanosPerDay;
    return system::DaysFromDate(date) * system::kNanosPerDay + timeOfDay;
  });
}

void GetClockTime(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second, std::uint16_t& hundredths) {
  const TimeOfDay time = system::TimeOf(MachineNow());
  hour = Word(time.hour);
  minute = Word(time.minute);
  second = Word(time.second);
  hundredths = Word(time.hundredths);
}

void SetClockTime(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint16_t hundredths) {
  const TimeOfDay time{hour, minute, second, hundredths};
  if (!system::IsValidTime(time)) return;
  SetMachineClock([&time](std::int64_t now) { return system::MomentOf(system::DayOf(now), time); });
}

TemporaryClockSettings::TemporaryClockSettings() { ++temporaryScopes; }

TemporaryClockSettings::~TemporaryClockSettings() {
  if (--temporaryScopes > 0) return;
  const system::ProcessIdentity self = system::ThisProcess();
  system::UpdateMachineState([&self](MachineState& state) { DropTemporarySetting(state, self); });
}

}  // namespace dos
