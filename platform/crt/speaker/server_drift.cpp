#include "platform/crt/speaker/server_drift.h"

#include <cstdlib>

#include "platform/crt/speaker/tone_generator.h"

namespace crt::speaker {

namespace {
// Above the steps in which a server reads (a few milliseconds, one period of its device) and the
// jitter of its answers; a drift this small is heard as no more than a tone a little late.
constexpr std::int64_t kMostDrift = kSampleRate / 100;  // 10 ms
// The measurements in a row that a drift must show: a stall holds on, jitter does not.
constexpr int kStraysForDrift = 2;
}  // namespace

void ServerDrift::Restart(std::int64_t expected, std::int64_t most) {
  usual_ = expected;
  most_ = most;
  settled_ = false;
  strays_ = 0;
}

bool ServerDrift::OutOfStep(std::int64_t lag) {
  if (std::abs(lag - usual_) > (settled_ ? kMostDrift : most_)) return ++strays_ >= kStraysForDrift;
  strays_ = 0;
  if (!settled_) usual_ = lag;
  settled_ = true;
  return false;
}

}  // namespace crt::speaker
