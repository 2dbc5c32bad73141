#pragma once
// The host's clock as the emulated machine's timer sees it.
#include <cstdint>

namespace dos::system {

// The host's real-time clock in local time, on the plain timeline of calendar.h: what the host's
// wall clock shows now, as nanoseconds since 1 January 1970 of that wall clock.
std::int64_t HostLocalNow();

}  // namespace dos::system
