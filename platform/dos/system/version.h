#pragma once
// The system's version number from the host kernel's release.
#include <cstdint>
#include <string_view>

namespace dos::system {

// The version word of a kernel release such as "6.1.0-18-amd64": low byte the major number, high
// byte the minor number (0x0106). Numbers above 255 keep their low byte; a missing one counts 0.
std::uint16_t VersionWordOfRelease(std::string_view release);

}  // namespace dos::system
