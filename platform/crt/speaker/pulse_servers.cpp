#include "platform/crt/speaker/pulse_servers.h"

#include <string_view>

namespace crt::speaker {

namespace {
constexpr std::string_view kSocketName = "/native";
constexpr std::string_view kSystemServer = "unix:/var/run/pulse/native";

bool Given(const char* value) { return value != nullptr && *value != '\0'; }
}  // namespace

std::string PulseServers(const PulseEnvironment& env) {
  if (Given(env.pulse_server)) return env.pulse_server;
  std::string servers;
  if (Given(env.pulse_runtime_path)) {
    servers.append("unix:").append(env.pulse_runtime_path).append(kSocketName).append(" ");
  } else if (Given(env.xdg_runtime_dir)) {
    servers.append("unix:").append(env.xdg_runtime_dir).append("/pulse").append(kSocketName).append(" ");
  }
  servers.append(kSystemServer);
  return servers;
}

}  // namespace crt::speaker
