#include "platform/dos/system/host_clock.h"

#include <time.h>

#include "platform/dos/system/calendar.h"

namespace dos::system {

std::int64_t HostLocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  // The zone's offset at this very moment, so a daylight-saving change shows as the wall clock's jump.
  const long zoneOffset = localtime_r(&now.tv_sec, &local) != nullptr ? local.tm_gmtoff : 0;
  return (static_cast<std::int64_t>(now.tv_sec) + zoneOffset) * kNanosPerSecond + now.tv_nsec;
}

}  // namespace dos::system
