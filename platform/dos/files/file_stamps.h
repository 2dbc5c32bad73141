#pragma once
// Host times as the old system's packed stamps.
#include <cstdint>
#include <ctime>

namespace dos::files {

// The time in local time as a FAT date (high 16 bits) and time (low 16 bits): years 1980 to
// 2107, earlier and later times clamped to the first and last stamp, seconds rounded down to even.
std::uint32_t PackStamp(std::time_t time);

}  // namespace dos::files
