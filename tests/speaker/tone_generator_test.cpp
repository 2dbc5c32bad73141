#include "platform/crt/speaker/tone_generator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace crt::speaker {
namespace {

std::vector<std::int16_t> Render(ToneGenerator& generator, std::size_t count) {
  std::vector<std::int16_t> samples(count);
  generator.Render(samples);
  return samples;
}

// The sample at which the wave of kTimerHz / divisor Hz, started at sample 0, has run through
// the given number of half-periods: the first sample at or after that moment.
std::int64_t HalfPeriodEdge(std::int64_t halves, std::uint16_t divisor) {
  const std::int64_t numerator = halves * (kSampleRate / 2) * divisor;
  return (numerator + kTimerHz - 1) / kTimerHz;
}

TEST(DivisorFor, IsThePcsIntegerDivisionAndIgnoresWhatDoesNotFitSixteenBits) {
  struct Case {
    std::uint16_t hz;
    std::uint16_t divisor;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{18, 0}, Case{19, 62799}, Case{220, 5423}, Case{440, 2711},
                        Case{660, 1807}, Case{880, 1355}, Case{1100, 1084}, Case{65535, 18}}) {
    EXPECT_EQ(DivisorFor(c.hz), c.divisor) << "hz " << c.hz;
  }
}

// Every sign change of a second of each sound-test tone falls on the very sample that the
// timer's own frequency (220 Hz gives 1193181 / 5423 = 220.022 Hz) puts it on: no rounding
// of the period, no drift.
TEST(ToneGenerator, EveryEdgeOfTheSoundTestTonesIsSampleExact) {
  for (std::uint16_t hz : {220, 440, 660, 880, 1100}) {
    const std::uint16_t divisor = DivisorFor(hz);
    ToneGenerator generator;
    generator.Start(divisor);
    const std::vector<std::int16_t> samples = Render(generator, kSampleRate);
    ASSERT_EQ(samples[0], kAmplitude) << "a tone starts high, hz " << hz;
    std::int64_t halves = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
      if (samples[i] == samples[i - 1]) continue;
      ++halves;
      ASSERT_EQ(static_cast<std::int64_t>(i), HalfPeriodEdge(halves, divisor)) << "hz " << hz << ", edge " << halves;
      ASSERT_EQ(samples[i], halves % 2 == 0 ? kAmplitude : -kAmplitude);
    }
    // A second holds 2 * 1193181 / divisor half-periods, rounded down.
    EXPECT_EQ(halves, (2 * std::int64_t{kTimerHz} - 1) / divisor) << "hz " << hz;
  }
}

// A change of tone at any point of the old period keeps the wave running: the half-period that
// spans the change lies between the two tones' own, never a sliver (a restart of the period) nor
// a long flat stretch (a pause).
TEST(ToneGenerator, AChangeOfToneKeepsThePhaseRunning) {
  struct Change {
    std::uint16_t fromHz;
    std::uint16_t toHz;
  };
  for (const Change& change : {Change{220, 440}, Change{880, 1100}, Change{1100, 220}}) {
    const std::int64_t fromHalf = HalfPeriodEdge(1, DivisorFor(change.fromHz));
    const std::int64_t toHalf = HalfPeriodEdge(1, DivisorFor(change.toHz));
    const std::int64_t shortest = std::min(fromHalf, toHalf) - 1;
    const std::int64_t longest = std::max(fromHalf, toHalf) + 1;
    for (std::size_t at = 1000; at < 1000 + 2 * static_cast<std::size_t>(fromHalf); ++at) {
      ToneGenerator generator;
      generator.Start(DivisorFor(change.fromHz));
      std::vector<std::int16_t> samples = Render(generator, at);
      generator.Start(DivisorFor(change.toHz));
      const std::vector<std::int16_t> after = Render(generator, 1000);
      samples.insert(samples.end(), after.begin(), after.end());
      std::int64_t lastEdge = 0;
      for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i] == samples[i - 1]) continue;
        const std::int64_t half = static_cast<std::int64_t>(i) - lastEdge;
        if (lastEdge != 0) {
          ASSERT_GE(half, shortest) << change.fromHz << " to " << change.toHz << " at sample " << at;
          ASSERT_LE(half, longest) << change.fromHz << " to " << change.toHz << " at sample " << at;
        }
        lastEdge = static_cast<std::int64_t>(i);
      }
    }
  }
}

TEST(ToneGenerator, SilenceBeforeAnyToneAndAfterStopAndANewToneStartsAfresh) {
  ToneGenerator generator;
  for (std::int16_t sample : Render(generator, 100)) ASSERT_EQ(sample, 0);
  generator.Start(DivisorFor(440));
  Render(generator, 37);
  generator.Stop();
  EXPECT_FALSE(generator.Sounding());
  for (std::int16_t sample : Render(generator, 1000)) ASSERT_EQ(sample, 0);
  generator.Start(DivisorFor(440));
  const std::vector<std::int16_t> again = Render(generator, 60);
  EXPECT_EQ(again[0], kAmplitude);
  EXPECT_EQ(again[HalfPeriodEdge(1, DivisorFor(440)) - 1], kAmplitude);
  EXPECT_EQ(again[HalfPeriodEdge(1, DivisorFor(440))], -kAmplitude);
}

TEST(ToneGenerator, ADivisorOfZeroChangesNothing) {
  ToneGenerator generator;
  generator.Start(0);
  EXPECT_FALSE(generator.Sounding());
  generator.Start(DivisorFor(660));
  Render(generator, 10);
  generator.Start(0);
  EXPECT_TRUE(generator.Sounding());
  const std::vector<std::int16_t> after = Render(generator, 10);
  EXPECT_EQ(after[0], kAmplitude) << "still in the first half-period of 660 Hz";
}

}  // namespace
}  // namespace crt::speaker
