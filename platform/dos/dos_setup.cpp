/*
 * Checks the drive map first, so that one with an error never reaches the lookups, then has the
 * shared lookups follow it and tells the machine state which settings decide where it is kept.
 */
#include "platform/dos/dos_setup.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/files/drives.h"
#include "platform/dos/files/lookup_context.h"
#include "platform/dos/system/machine_state.h"
#include "platform/runtime/runtime.h"

namespace dos {

void InitDos(const host::HostEnvironment& environment) {
  const std::string_view driveMap = environment.driveSetting ? *environment.driveSetting : std::string_view();
  if (const std::optional<std::string> error = files::DriveMapError(driveMap)) rt::FailSaying(*error);
  files::FacilityLookups().drives.Follow(driveMap);
  system::UseStateLocation({environment.stateSetting, environment.xdgRuntimeDir, environment.home});
}

}  // namespace dos
