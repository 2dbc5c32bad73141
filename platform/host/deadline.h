#pragma once
// Moments on the monotonic clock, for waits that must end by a given time. Async-signal-safe.
#include <time.h>

namespace host {

// The moment the given milliseconds from now.
timespec DeadlineAfter(int milliseconds);
// The milliseconds left until the moment, rounded up so that a wait never ends early; 0 once it
// has passed.
int MillisecondsUntil(const timespec& deadline);

}  // namespace host
