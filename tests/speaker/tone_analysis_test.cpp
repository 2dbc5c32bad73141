// The checker that the end-to-end tests rely on finds the faults it is there for.
#include "tests/speaker/tone_analysis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/crt/speaker/tone_generator.h"

namespace speaker_test {
namespace {

using crt::speaker::DivisorFor;
using crt::speaker::ToneGenerator;

struct Step {
  int hz;  // 0: silence
  int ms;
};

// A recording as a perfect speaker would make it, tones changing with the phase running.
std::vector<std::int16_t> Record(const std::vector<Step>& steps) {
  // One generator serves all steps, since the phase is carried over from tone to tone inside it; a
  // new one per step would restart the wave.
  ToneGenerator generator;
  std::vector<std::int16_t> samples;
  for (const Step& step : steps) {
    if (step.hz != 0) {
      generator.Start(DivisorFor(static_cast<std::uint16_t>(step.hz)));
    } else {
      generator.Stop();
    }
    // Multiplying before dividing keeps the count exact: 50 ms gives 50 * 48000 / 1000 = 2400
    // samples.
    std::vector<std::int16_t> part(static_cast<std::size_t>(step.ms * kRate / 1000));
    generator.Render(part);
    samples.insert(samples.end(), part.begin(), part.end());
  }
  return samples;
}

// Well below the 7000 that the generator writes, so its tones lie outside the quiet band and its
// zeros inside.
constexpr std::int16_t kThreshold = 1000;
const std::vector<double> kFiftyMs(5, 0.050);

TEST(CheckTones, AcceptsTheSoundTestAndRejectsEachFault) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool ok;
  };
  // Each recording is held against the same five tones of 50 ms. The accepted lengths of 58 and 42
  // ms are 8 ms off, inside the 10 ms tolerance. The 3 ms hole is 144 samples, over the 48 that
  // make a silence, so it stands where tone 3 should. 673 Hz is really played as 673.35, about 13
  // Hz from the wanted 660.31, where 1 % allows 6.6. The 60 ms pause is long enough by itself, but
  // fails because a tone follows it.
  const std::vector<Case> cases = {
      {"the sound test", {{0, 30}, {220, 50}, {440, 50}, {660, 50}, {880, 50}, {1100, 50}, {0, 100}}, true},
      {"no silence before", {{220, 50}, {440, 50}, {660, 50}, {880, 50}, {1100, 50}, {0, 100}}, true},
      {"within 10 ms", {{220, 58}, {440, 42}, {660, 50}, {880, 50}, {1100, 55}, {0, 100}}, true},
      {"a hole between tones", {{220, 50}, {440, 50}, {0, 3}, {660, 50}, {880, 50}, {1100, 50}, {0, 100}}, false},
      {"a tone too long", {{220, 50}, {440, 65}, {660, 50}, {880, 50}, {1100, 50}, {0, 100}}, false},
      {"a frequency 2 % off", {{220, 50}, {440, 50}, {673, 50}, {880, 50}, {1100, 50}, {0, 100}}, false},
      {"a tone missing", {{220, 50}, {440, 50}, {880, 50}, {1100, 50}, {0, 100}}, false},
      {"no stop", {{220, 50}, {440, 50}, {660, 50}, {880, 50}, {1100, 150}}, false},
      {"sound after the stop", {{220, 50}, {440, 50}, {660, 50}, {880, 50}, {1100, 50}, {0, 60}, {440, 20}}, false},
  };
  for (const Case& c : cases) {
    const std::vector<std::int16_t> samples = Record(c.steps);
    const std::string problems = CheckTones(Segments(samples, kThreshold), FiveTones(kFiftyMs));
    EXPECT_EQ(problems.empty(), c.ok) << c.name << "\n" << problems;
  }
}

// A server that summed a stretch with itself: as long, as high, twice as loud.
TEST(CheckTones, RejectsAStretchSummedWithItself) {
  std::vector<std::int16_t> samples = Record({{220, 50}, {440, 50}, {660, 50}, {880, 50}, {1100, 50}, {0, 100}});
  // Sample 5760. Tone 3 covers 100 to 150 ms, samples 4800 to 7200, so the 960 doubled samples lie
  // wholly within it. Doubling moves no sign change, which leaves frequency and length as they
  // were and only the peak to give the fault away.
  const std::size_t from = 120 * kRate / 1000;
  for (std::size_t i = from; i < from + 20 * kRate / 1000; ++i) samples[i] = static_cast<std::int16_t>(2 * samples[i]);
  const std::string problems = CheckTones(Segments(samples, kThreshold), FiveTones(kFiftyMs));
  // Looks for the message itself, as a non-empty result could come from some other complaint.
  EXPECT_NE(problems.find("tone 3: samples up to 14000"), std::string::npos) << problems;
}

TEST(Segments, MeasuresFrequencyAndHalfPeriodsOfATone) {
  const std::vector<std::int16_t> samples = Record({{0, 10}, {1100, 100}, {0, 10}});
  const std::vector<Segment> segments = Segments(samples, kThreshold);
  ASSERT_EQ(segments.size(), 3u) << Describe(segments);
  // The tone is at full height from its first sample, so its bounds are exact: 10 ms * 48 = 480,
  // and 100 ms * 48 = 4800 long.
  EXPECT_EQ(segments[1].start, 480);
  EXPECT_EQ(segments[1].length, 4800);
  EXPECT_NEAR(segments[1].frequencyHz, TimerFrequency(1100), 0.5);
  // 48000 / 1100.720 / 2 = 21.8 samples
  EXPECT_EQ(segments[1].shortestHalfPeriod, 21);
  EXPECT_EQ(segments[1].longestHalfPeriod, 22);
}

}  // namespace
}  // namespace speaker_test
