/*
 * Gathers a descriptor's bytes chunk by chunk; a failed read discards what was already gathered.
 */
#include "platform/host/read_all.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace host {

std::optional<std::string> ReadAll(int fd, std::size_t limit) {
  std::string text;
  std::array<char, 512> chunk{};
  while (text.size() < limit) {
    // With a limit of 600 and 512 bytes held, this asks for 88.
    const ssize_t got = read(fd, chunk.data(), std::min(chunk.size(), limit - text.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace host
