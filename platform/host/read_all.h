#pragma once
// Reading a descriptor to its end, through short reads and interruptions.
#include <cstddef>
#include <optional>
#include <string>

namespace host {

// What the descriptor gives until its end, or its first `limit` bytes where it has more; nothing
// when a read fails. A caller that must know whether there was more asks for one byte beyond.
std::optional<std::string> ReadAll(int fd, std::size_t limit);

}  // namespace host
