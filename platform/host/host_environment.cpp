/*
 * Takes one snapshot of chosen environment variables, copying each value so that later changes to
 * the environment do not reach it. The platform's settings go through a reading that drops an
 * empty value, the host's variables through one that keeps it.
 */
#include "platform/host/host_environment.h"

#include <cstdlib>
#include <string>

namespace host {
namespace {

std::optional<std::string> Variable(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not promise, hence the temporary
  // copy.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return value;
}

// A setting that a user clears by `NAME=` counts as unset (setting.h).
std::optional<std::string> Setting(std::string_view name) {
  std::optional<std::string> value = Variable(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

HostEnvironment ReadHostEnvironment() {
  HostEnvironment environment;
  environment.screenSetting = Setting(kScreenSetting);
  environment.colorSetting = Setting(kColorSetting);
  environment.speakerSetting = Setting(kSpeakerSetting);
  environment.driveSetting = Setting(kDriveSetting);
  environment.stateSetting = Setting(kStateSetting);
  environment.term = Variable("TERM");
  environment.colorterm = Variable("COLORTERM");
  environment.noColor = Variable("NO_COLOR");
  environment.dvtm = Variable("DVTM");
  environment.home = Variable("HOME");
  environment.xdgRuntimeDir = Variable("XDG_RUNTIME_DIR");
  environment.pulseServer = Variable("PULSE_SERVER");
  environment.pulseRuntimePath = Variable("PULSE_RUNTIME_PATH");
  return environment;
}

}  // namespace host
