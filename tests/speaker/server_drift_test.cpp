// The drift of the server's reading from the speaker's clock: a fresh start expects a lag, the
// first one measured near it becomes the usual one, and only a lag that strays from that, twice
// in a row, is out of step.
#include "platform/crt/speaker/server_drift.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace crt::speaker {
namespace {

constexpr std::int64_t kMs = 48;  // samples
constexpr std::int64_t kBuffer = 60 * kMs;

TEST(ServerDrift, IsOutOfStepOnlyWhereTheLagStraysTwiceFromTheUsualOne) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> lags;  // after a fresh start that expects 3 ms
    bool outOfStep;                  // at the last one
  };
  const Case cases[] = {
      {"taken in late by the server, within a buffer: the usual lag", {50 * kMs, 52 * kMs, 48 * kMs}, false},
      {"the steps in which the server reads", {3 * kMs, -2 * kMs, 8 * kMs}, false},
      {"as late as the limit, twice", {3 * kMs, 13 * kMs, 13 * kMs}, false},
      {"just over the limit, twice", {-kMs, 9 * kMs + 1, 9 * kMs + 1}, true},
      {"one late answer of a busy machine", {3 * kMs, 40 * kMs, 3 * kMs, 4 * kMs}, false},
      {"late answers apart", {3 * kMs, 40 * kMs, 3 * kMs, 40 * kMs}, false},
      {"a stall of the server: later by its length from then on", {3 * kMs, 303 * kMs, 303 * kMs}, true},
      {"a stall before the first answer", {303 * kMs, 304 * kMs}, true},
      {"read ahead of what was written", {3 * kMs, -280 * kMs, -281 * kMs}, true},
      {"measured from the usual lag, not from the last one", {0, 6 * kMs, 11 * kMs, 12 * kMs}, true},
  };
  for (const Case& c : cases) {
    ServerDrift drift;
    drift.Restart(3 * kMs, kBuffer);
    bool outOfStep = false;
    for (const std::int64_t lag : c.lags) outOfStep = drift.OutOfStep(lag);
    EXPECT_EQ(outOfStep, c.outOfStep) << c.name;
  }
}

TEST(ServerDrift, ARestartExpectsItsOwnLagAgain) {
  ServerDrift drift;
  drift.Restart(0, kBuffer);
  EXPECT_FALSE(drift.OutOfStep(0));
  EXPECT_FALSE(drift.OutOfStep(50 * kMs));
  EXPECT_TRUE(drift.OutOfStep(50 * kMs));
  drift.Restart(45 * kMs, kBuffer);
  EXPECT_FALSE(drift.OutOfStep(50 * kMs));
  EXPECT_FALSE(drift.OutOfStep(52 * kMs));
}

}  // namespace
}  // namespace crt::speaker
