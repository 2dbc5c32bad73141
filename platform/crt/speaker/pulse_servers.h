#pragma once
// Which sound servers to try, named explicitly. The client library starts a server of its own
// ("autospawn") only when it is given none, and such a server could write on the terminal; so the
// library always gets this list.
#include <string>

namespace crt::speaker {

struct PulseEnvironment {
  const char* pulseServer = nullptr;       // PULSE_SERVER
  const char* pulseRuntimePath = nullptr;  // PULSE_RUNTIME_PATH
  const char* xdgRuntimeDir = nullptr;     // XDG_RUNTIME_DIR
};

// PULSE_SERVER when it is set; otherwise the user's own server socket, then the system-wide
// one, separated by blanks as the library takes them. Only entries that may name a server are
// kept (printable, no longer than a host name or a socket's path can make one, the first 16):
// the list is empty when none is left, and then no server is to be tried.
std::string PulseServers(const PulseEnvironment& env);

}  // namespace crt::speaker
