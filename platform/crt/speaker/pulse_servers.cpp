#include "platform/crt/speaker/pulse_servers.h"

#include <string_view>

namespace crt::speaker {

namespace {
constexpr std::string_view kSocketName = "/native";
constexpr std::string_view kSystemServer = "unix:/var/run/pulse/native";

bool Given(const char* value) { return value != nullptr && *value != '\0'; }
}  // namespace

std::string PulseServers(const PulseEnvironment& env) {
  if (Given(env.pulseServer)) return env.pulseServer;
  std::string servers;
  if (Given(env.pulseRuntimePath)) {
    servers.append("unix:").append(env.pulseRuntimePath).append(kSocketName).append(" ");
  } else if (Given(env.xdgRuntimeDir)) {
    servers.append("unix:").append(env.xdgRuntimeDir).append("/pulse").append(kSocketName).append(" ");
  }
  servers.append(kSystemServer);
  return servers;
}

}  // namespace crt::speaker
