/*
 * Carries tone changes from the thread that asks for them to the one that renders them. Push
 * stamps each change, Take empties the queue in one swap, Add turns the stamps into sample
 * numbers, and Render splits its buffer at those samples. Only ChangeQueue locks; a ToneSchedule
 * belongs to one thread.
 */
#include "platform/crt/speaker/tone_schedule.h"

#include <algorithm>

namespace crt::speaker {

std::int64_t SampleClock::SampleAt(Clock::time_point when) const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(when - origin_).count();
  constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
  // Seconds and the rest apart, so that the product cannot overflow in a long run; rounded
  // down, also before the origin.
  std::int64_t seconds = elapsed / kNanosPerSecond;
  std::int64_t rest = elapsed % kNanosPerSecond;
  // One nanosecond before the origin becomes second -1 and rest 999999999, so -48000 + 47999 gives
  // sample -1, not 0.
  if (rest < 0) {
    seconds -= 1;
    rest += kNanosPerSecond;
  }
  return seconds * kSampleRate + rest * kSampleRate / kNanosPerSecond;
}

void ChangeQueue::Push(std::uint16_t divisor) {
  std::lock_guard lock(mutex_);
  // Stamping under the lock keeps the queue in time order, which Render needs because it looks
  // only at the front change.
  changes_.push_back({SampleClock::Clock::now(), divisor});
  pushed_.notify_one();
}

std::vector<ChangeQueue::Change> ChangeQueue::Take(SampleClock::Clock::time_point& now) {
  std::lock_guard lock(mutex_);
  std::vector<Change> taken;
  taken.swap(changes_);
  now = SampleClock::Clock::now();  // under the lock: no change pushed so far lies beyond it
  return taken;
}

void ChangeQueue::Drop() {
  std::lock_guard lock(mutex_);
  changes_.clear();
}

void ChangeQueue::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  pushed_.wait_for(lock, timeout, [this] { return !changes_.empty(); });
}

void ChangeQueue::Wait() {
  std::unique_lock lock(mutex_);
  pushed_.wait(lock, [this] { return !changes_.empty(); });
}

void ToneSchedule::Add(const std::vector<ChangeQueue::Change>& changes) {
  for (const ChangeQueue::Change& change : changes) changes_.push_back({clock_.SampleAt(change.when), change.divisor});
}

void ToneSchedule::Apply(std::uint16_t divisor) {
  if (divisor != 0) {
    generator_.Start(divisor);
  } else {
    generator_.Stop();
  }
}

void ToneSchedule::Render(std::int64_t from, std::span<std::int16_t> out) {
  const std::int64_t end = from + static_cast<std::int64_t>(out.size());
  std::int64_t at = from;
  // With 960 samples rendered, a start at 480 moves the phase back by 480.
  if (from != renderedTo_) generator_.Skip(from - renderedTo_);
  while (!changes_.empty() && changes_.front().sample < end) {
    // A change at 990 in a render from 1000 takes effect at 1000. Several changes at one sample
    // render empty pieces between them, and the last one wins.
    const std::int64_t changeAt = std::max(changes_.front().sample, at);
    generator_.Render(out.subspan(static_cast<std::size_t>(at - from), static_cast<std::size_t>(changeAt - at)));
    Apply(changes_.front().divisor);
    lastChange_ = changeAt;
    changes_.pop_front();
    at = changeAt;
  }
  generator_.Render(out.subspan(static_cast<std::size_t>(at - from)));
  renderedTo_ = end;
}

}  // namespace crt::speaker
