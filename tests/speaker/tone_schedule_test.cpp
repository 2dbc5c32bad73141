// The schedule's wave is a function of the sample alone: rendering ahead before a change is
// known, then again from the change on, gives what one pass with every change known gives.
#include "platform/crt/speaker/tone_schedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace crt::speaker {
namespace {

using std::chrono::milliseconds;

const SampleClock::Clock::time_point kOrigin{};
constexpr std::int64_t kSamplesPerMs = kSampleRate / 1000;

ChangeQueue::Change At(int ms, std::uint16_t hz) {
  return {kOrigin + milliseconds(ms), hz == 0 ? std::uint16_t{0} : DivisorFor(hz)};
}

// Renders [fromMs, toMs) of the schedule into the wave, over what it held there.
void RenderInto(ToneSchedule& schedule, std::vector<std::int16_t>& wave, int fromMs, int toMs) {
  const std::int64_t from = fromMs * kSamplesPerMs;
  schedule.Render(from, std::span(wave).subspan(static_cast<std::size_t>(from),
                                                static_cast<std::size_t>((toMs - fromMs) * kSamplesPerMs)));
}

std::vector<std::int16_t> OnePass(const std::vector<ChangeQueue::Change>& changes, int lengthMs) {
  ToneSchedule schedule{SampleClock(kOrigin)};
  schedule.Add(changes);
  std::vector<std::int16_t> wave(static_cast<std::size_t>(lengthMs * kSamplesPerMs));
  RenderInto(schedule, wave, 0, lengthMs);
  return wave;
}

TEST(ToneSchedule, ChangesLearntAfterTheirSampleWasRenderedComeOutAsIfKnownInTime) {
  // 440 Hz, then 660 Hz from 31 ms (mid-period for both), silence from 47 ms, 880 Hz from 52 ms.
  const std::vector<ChangeQueue::Change> changes = {At(0, 440), At(31, 660), At(47, 0), At(52, 880)};
  const std::vector<std::int16_t> expected = OnePass(changes, 100);

  ToneSchedule schedule{SampleClock(kOrigin)};
  std::vector<std::int16_t> wave(expected.size());
  schedule.Add({changes[0]});
  RenderInto(schedule, wave, 0, 20);
  RenderInto(schedule, wave, 20, 45);  // ahead, 440 Hz all along
  schedule.Add({changes[1]});
  RenderInto(schedule, wave, 31, 45);  // again from the change on
  RenderInto(schedule, wave, 45, 60);
  schedule.Add({changes[2], changes[3]});
  RenderInto(schedule, wave, 47, 100);
  EXPECT_EQ(wave, expected);
}

TEST(ToneSchedule, RenderingFromAnySampleOfAToneKeepsItsPhase) {
  const std::vector<ChangeQueue::Change> changes = {At(0, 1100)};
  const std::vector<std::int16_t> expected = OnePass(changes, 60);
  ToneSchedule schedule{SampleClock(kOrigin)};
  schedule.Add(changes);
  std::vector<std::int16_t> wave(expected.size());
  RenderInto(schedule, wave, 0, 10);
  RenderInto(schedule, wave, 30, 60);  // forward over samples never rendered
  RenderInto(schedule, wave, 10, 30);  // and back to them
  EXPECT_EQ(wave, expected);
}

TEST(ToneSchedule, KnowsWhereTheLastChangeRenderedTookEffect) {
  ToneSchedule schedule{SampleClock(kOrigin)};
  schedule.Add({At(0, 440), At(31, 660)});
  std::vector<std::int16_t> wave(60 * kSamplesPerMs);
  RenderInto(schedule, wave, 0, 20);
  EXPECT_EQ(schedule.LastChange(), 0);
  RenderInto(schedule, wave, 20, 45);
  EXPECT_EQ(schedule.LastChange(), 31 * kSamplesPerMs);
  schedule.Add({At(40, 0)});
  RenderInto(schedule, wave, 45, 60);  // learnt late: at once
  EXPECT_EQ(schedule.LastChange(), 45 * kSamplesPerMs);
}
}  // namespace
}  // namespace crt::speaker
