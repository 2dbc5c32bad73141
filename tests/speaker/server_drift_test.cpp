// The drift of the server's reading from the speaker's clock: the first lag after a restart is the
// usual one, and only a lag that strays from it by more than the server's steps is put right.
#include "platform/crt/speaker/server_drift.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace crt::speaker {
namespace {

constexpr std::int64_t kMs = 48;  // samples

TEST(ServerDrift, PutsRightOnlyWhatStraysFromTheLagAfterARestart) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> lags;  // the first one sets the usual lag
    std::int64_t correction;         // for the last one
  };
  const Case cases[] = {
      {"the first lag, however large, is the usual one", {300 * kMs}, 0},
      {"the steps in which the server reads", {3 * kMs, -2 * kMs}, 0},
      {"as late as the limit", {3 * kMs, 13 * kMs}, 0},
      {"a stall of the server: later by its length", {3 * kMs, 303 * kMs}, 300 * kMs},
      {"just over the limit", {-kMs, 10 * kMs}, 11 * kMs},
      {"read ahead of what was written", {3 * kMs, -280 * kMs}, -283 * kMs},
      {"measured from the usual lag, not from the last one", {0, 5 * kMs, 11 * kMs}, 11 * kMs},
  };
  for (const Case& c : cases) {
    ServerDrift drift;
    std::int64_t correction = 0;
    for (const std::int64_t lag : c.lags) correction = drift.Correction(lag);
    EXPECT_EQ(correction, c.correction) << c.name;
  }
}

TEST(ServerDrift, ARestartTakesTheNextLagAsTheUsualOne) {
  ServerDrift drift;
  EXPECT_EQ(drift.Correction(0), 0);
  EXPECT_EQ(drift.Correction(50 * kMs), 50 * kMs);
  drift.Restart();
  EXPECT_EQ(drift.Correction(50 * kMs), 0);
  EXPECT_EQ(drift.Correction(52 * kMs), 0);
}

}  // namespace
}  // namespace crt::speaker
