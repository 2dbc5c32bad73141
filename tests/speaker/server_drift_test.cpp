// The drift of the server's reading from the speaker's clock: the first lag after a restart is the
// usual one, and only a lag that strays from it by more than the server's steps is out of step.
#include "platform/crt/speaker/server_drift.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace crt::speaker {
namespace {

constexpr std::int64_t kMs = 48;  // samples

TEST(ServerDrift, IsOutOfStepOnlyWhereTheLagStraysFromTheOneAfterARestart) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> lags;  // the first one sets the usual lag
    bool outOfStep;                  // at the last one
  };
  const Case cases[] = {
      {"the first lag, however large, is the usual one", {300 * kMs}, false},
      {"the steps in which the server reads", {3 * kMs, -2 * kMs}, false},
      {"as late as the limit", {3 * kMs, 13 * kMs}, false},
      {"just over the limit", {-kMs, 9 * kMs + 1}, true},
      {"a stall of the server: later by its length", {3 * kMs, 303 * kMs}, true},
      {"read ahead of what was written", {3 * kMs, -280 * kMs}, true},
      {"measured from the usual lag, not from the last one", {0, 6 * kMs, 11 * kMs}, true},
  };
  for (const Case& c : cases) {
    ServerDrift drift;
    bool outOfStep = false;
    for (const std::int64_t lag : c.lags) outOfStep = drift.OutOfStep(lag);
    EXPECT_EQ(outOfStep, c.outOfStep) << c.name;
  }
}

TEST(ServerDrift, ARestartTakesTheNextLagAsTheUsualOne) {
  ServerDrift drift;
  EXPECT_FALSE(drift.OutOfStep(0));
  EXPECT_TRUE(drift.OutOfStep(50 * kMs));
  drift.Restart();
  EXPECT_FALSE(drift.OutOfStep(50 * kMs));
  EXPECT_FALSE(drift.OutOfStep(52 * kMs));
}

}  // namespace
}  // namespace crt::speaker
