#include "platform/crt/speaker/pulse_servers.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace crt::speaker {

namespace {
constexpr std::string_view kSocketName = "/native";
constexpr std::string_view kSystemServer = "unix:/var/run/pulse/native";
constexpr std::string_view kBlanks = " \t\n\r\f\v";
// The longest entry that can name a server: a machine's id in braces, "tcp6:[", a host name of
// 253 characters and a port; a socket's path is shorter still (108 bytes). The client library
// is not made to take any length, and a list a user may set is checked before it sees it.
constexpr std::size_t kLongestEntry = 320;
constexpr std::size_t kMostEntries = 16;

bool Given(const char* value) { return value != nullptr && *value != '\0'; }

bool Printable(char c) { return c > ' ' && c < 0x7f; }

// The entries of a list that may name a server, in order; an empty text when none may.
std::string Checked(std::string_view list) {
  std::string servers;
  std::size_t kept = 0;
  while (kept < kMostEntries) {
    const std::size_t begin = list.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) break;
    list.remove_prefix(begin);
    const std::string_view entry = list.substr(0, list.find_first_of(kBlanks));
    list.remove_prefix(entry.size());
    if (entry.size() > kLongestEntry || !std::all_of(entry.begin(), entry.end(), Printable)) continue;
    if (kept++ > 0) servers.push_back(' ');
    servers.append(entry);
  }
  return servers;
}
}  // namespace

std::string PulseServers(const PulseEnvironment& env) {
  if (Given(env.pulseServer)) return Checked(env.pulseServer);
  std::string servers;
  if (Given(env.pulseRuntimePath)) {
    servers.append("unix:").append(env.pulseRuntimePath).append(kSocketName).append(" ");
  } else if (Given(env.xdgRuntimeDir)) {
    servers.append("unix:").append(env.xdgRuntimeDir).append("/pulse").append(kSocketName).append(" ");
  }
  servers.append(kSystemServer);
  return Checked(servers);
}

}  // namespace crt::speaker
