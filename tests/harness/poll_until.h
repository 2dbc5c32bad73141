#pragma once
// Waiting for what no descriptor announces: the condition asked again every step until it holds
// or the time is up.
#include <functional>

#include "harness/timeouts.h"

namespace harness {

// True as soon as the condition holds, which is asked first at once and last at the timeout.
bool PollUntil(const std::function<bool()>& condition, Duration timeout, Duration step);

}  // namespace harness
