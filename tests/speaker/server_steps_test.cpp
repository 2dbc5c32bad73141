// The steps in which a server reads, from its requests for samples: none for a server that takes
// back what it read, PipeWire's default cycle until a request counts, then the smaller of the last
// two, the first after each fresh start left out.
#include "platform/crt/speaker/server_steps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace crt::speaker {
namespace {

constexpr std::int64_t kRestart = -1;  // in a list of requests: a fresh start

TEST(ServerSteps, LeadFollowsTheRequestsThatCount) {
  struct Case {
    const char* name;
    bool takesBack;
    std::vector<std::int64_t> requests;  // after a first fresh start
    std::int64_t lead;
  };
  const Case cases[] = {
      {"a server that takes back what it read", true, {kRestart, 864, 1024, 1024}, 0},
      {"no request yet: PipeWire's default cycle", false, {kRestart}, 1024},
      {"the first request after a fresh start, part of a step", false, {kRestart, 200}, 1024},
      {"a graph at a short cycle", false, {kRestart, 200, 256, 256}, 256},
      {"a request after a wait asks for more", false, {kRestart, 200, 256, 256, 1500}, 256},
      {"a longer cycle from then on", false, {kRestart, 200, 256, 1024, 1024}, 1024},
      {"at most PipeWire's longest default cycle", false, {kRestart, 100, 4096, 4096}, 2048},
      {"the first request after a later fresh start", false, {kRestart, 100, 256, kRestart, 2880}, 256},
  };
  for (const Case& c : cases) {
    ServerSteps steps(c.takesBack);
    for (const std::int64_t request : c.requests) {
      request == kRestart ? steps.Restart() : steps.Requested(request);
    }
    EXPECT_EQ(steps.Lead(), c.lead) << c.name;
  }
}

}  // namespace
}  // namespace crt::speaker
