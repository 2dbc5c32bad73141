#include "platform/crt/speaker/server_drift.h"

#include <cstdlib>

#include "platform/crt/speaker/tone_generator.h"

namespace crt::speaker {

namespace {
// Above the steps in which a server reads (a few milliseconds, one period of its device) and the
// jitter of its answers; a drift this small is heard as no more than a tone a little late.
constexpr std::int64_t kMostDrift = kSampleRate / 100;  // 10 ms
}  // namespace

bool ServerDrift::OutOfStep(std::int64_t lag) {
  if (!usual_) {
    usual_ = lag;
    return false;
  }
  return std::abs(lag - *usual_) > kMostDrift;
}

}  // namespace crt::speaker
