#include "platform/host/host_environment.h"

#include <cstdlib>

#include "platform/host/setting.h"

namespace host {
namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return value;
}

std::optional<std::string> Setting(std::string_view name) {
  const std::optional<std::string_view> value = ReadSetting(name);
  if (!value) return std::nullopt;
  return std::string(*value);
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
