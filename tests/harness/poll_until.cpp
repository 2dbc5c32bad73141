/*
 * Retries a caller's check, sleeping between tries, against a monotonic-clock deadline.
 */
#include "harness/poll_until.h"

#include <thread>

namespace harness {

bool PollUntil(const std::function<bool()>& condition, Duration timeout, Duration step) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    // Reached only after a failed try, so a zero timeout still asks once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace harness
