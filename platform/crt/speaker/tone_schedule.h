#pragma once
// Tone changes placed on a sample clock, so that each takes effect at the very sample of the
// moment it was asked for, however late the audio thread gets to it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/crt/speaker/tone_generator.h"

namespace crt::speaker {

// Sample 0 is the moment given at construction; the clock runs at kSampleRate.
class SampleClock {
 public:
  using Clock = std::chrono::steady_clock;
  explicit SampleClock(Clock::time_point origin) : origin_(origin) {}
  std::int64_t SampleAt(Clock::time_point when) const;

 private:
  Clock::time_point origin_;
};

// The changes that the program's thread asks for, handed to the audio thread. Thread-safe.
class ChangeQueue {
 public:
  struct Change {
    SampleClock::Clock::time_point when;
    std::uint16_t divisor;  // 0: silence
  };
  // Stamps the change with the present moment and wakes a waiting thread.
  void Push(std::uint16_t divisor);
  // Every change pushed so far, and a moment after all of them.
  std::vector<Change> Take(SampleClock::Clock::time_point& now);
  // Forgets every change pushed so far.
  void Drop();
  // Until a change is there, or the timeout passes.
  void WaitFor(std::chrono::milliseconds timeout);
  void Wait();

 private:
  std::mutex mutex_;
  std::condition_variable pushed_;
  std::vector<Change> changes_;
};

class ToneSchedule {
 public:
  explicit ToneSchedule(SampleClock clock) : clock_(clock) {}

  // Places the changes on the sample clock, in order.
  void Add(const std::vector<ChangeQueue::Change>& changes);
  // Renders the wave from sample `from` on, each change at its sample; one that lies before
  // `from` takes effect at once. `from` may go back over samples rendered already, as long as no
  // change rendered lies among them: they come out as before, the changes added since in place.
  void Render(std::int64_t from, std::span<std::int16_t> out);
  // After the last render, with no change waiting.
  bool Silent() const { return !generator_.Sounding() && changes_.empty(); }
  // The sample of the first change not yet rendered, if any.
  std::optional<std::int64_t> NextChange() const {
    return changes_.empty() ? std::nullopt : std::optional(changes_.front().sample);
  }
  // The sample at which the last change rendered took effect: rendering again from before it
  // would move that change there.
  std::int64_t LastChange() const { return lastChange_; }
  std::int64_t SampleAt(SampleClock::Clock::time_point when) const { return clock_.SampleAt(when); }

 private:
  struct Placed {
    std::int64_t sample;
    std::uint16_t divisor;
  };
  void Apply(std::uint16_t divisor);

  SampleClock clock_;
  ToneGenerator generator_;
  std::deque<Placed> changes_;
  std::int64_t renderedTo_ = 0;  // the sample after the last one rendered
  std::int64_t lastChange_ = std::numeric_limits<std::int64_t>::min();
};

}  // namespace crt::speaker
