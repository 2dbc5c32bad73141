/*
 * Turns a wait into an absolute time and back on the monotonic clock, so setting the wall clock
 * does not disturb it.
 */
#include "platform/host/deadline.h"

namespace host {
namespace {

constexpr long kNanosecondsPerMillisecond = 1'000'000;
constexpr long kNanosecondsPerSecond = 1'000'000'000;

}  // namespace

timespec DeadlineAfter(int milliseconds) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  const long nanoseconds = deadline.tv_nsec + static_cast<long>(milliseconds % 1000) * kNanosecondsPerMillisecond;
  // Carries whole seconds: 1500 ms added at 0.7 s makes 1,200,000,000 ns, so two seconds and
  // 200,000,000 ns.
  deadline.tv_sec += milliseconds / 1000 + nanoseconds / kNanosecondsPerSecond;
  deadline.tv_nsec = nanoseconds % kNanosecondsPerSecond;
  return deadline;
}

int MillisecondsUntil(const timespec& deadline) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long left =
      (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * kNanosecondsPerSecond + (deadline.tv_nsec - now.tv_nsec);
  if (left <= 0) return 0;
  // One nanosecond left gives 1, not 0.
  return static_cast<int>((left + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond);
}

}  // namespace host
