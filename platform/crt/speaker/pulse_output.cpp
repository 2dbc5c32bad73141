#include "platform/crt/speaker/pulse_output.h"

#include <pulse/simple.h>

#include <array>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/crt/speaker/audio_thread.h"

namespace crt::speaker {

namespace {

using std::chrono::milliseconds;

// The thread renders a block at a time.
constexpr milliseconds kBlock{5};
// What the server holds ahead of the speaker.
constexpr milliseconds kTargetBuffer{15};
// After this much silence the thread closes the stream, so that the server may let the sound
// device sleep, and waits for the next tone; connecting again costs about as much as the buffer.
constexpr milliseconds kIdleAfter{1000};

constexpr std::int64_t SamplesIn(milliseconds span) { return span.count() * kSampleRate / 1000; }
constexpr std::uint32_t BytesIn(milliseconds span) {
  return static_cast<std::uint32_t>(SamplesIn(span) * static_cast<std::int64_t>(sizeof(std::int16_t)));
}
constexpr std::uint32_t kServerDefault = static_cast<std::uint32_t>(-1);
// How far the rendering trails the clock: the buffer's worth and a block, so that the server's
// buffer stays full while every change asked for is already known when its sample is rendered.
constexpr std::int64_t kTrail = SamplesIn(kTargetBuffer + kBlock);
// In a silence the rendering catches up when it trails by more than this, after a sleep or when
// the sound card's clock runs slower than the system's; a tone is never cut for it.
constexpr std::int64_t kMostTrail = kTrail + SamplesIn(2 * kBlock);

pa_simple* Connect(const std::string& servers) {
  const pa_sample_spec format{PA_SAMPLE_S16LE, kSampleRate, 1};
  pa_buffer_attr buffer{};
  buffer.maxlength = kServerDefault;
  buffer.tlength = BytesIn(kTargetBuffer);
  // Playing starts as soon as one block is there.
  buffer.prebuf = BytesIn(kBlock);
  buffer.minreq = BytesIn(kBlock);
  buffer.fragsize = kServerDefault;
  int error = 0;
  return pa_simple_new(servers.c_str(), "kalvinor", PA_STREAM_PLAYBACK, nullptr, "speaker", &format,
                       nullptr, &buffer, &error);
}

}  // namespace

PulseOutput::PulseOutput(std::string servers, std::unique_ptr<ToneOutput> fallback)
    : servers_(std::move(servers)), fallback_(std::move(fallback)) {}

void PulseOutput::Play(std::uint16_t divisor) {
  std::lock_guard lock(mutex_);
  divisor_ = divisor;
  if (state_ == State::kIdle) {
    if (divisor == 0) return;
    const SampleClock clock(changes_.Push(divisor));  // the first tone is sample 0
    state_ = StartAudioThread([this, clock] { Stream(clock); }) ? State::kStarted : State::kUnavailable;
  } else if (state_ == State::kStarted) {
    changes_.Push(divisor);
  }
  if (state_ == State::kUnavailable && fallback_) fallback_->Play(divisor);
}

void PulseOutput::Restore() noexcept {
  if (fallback_) fallback_->Restore();
}

void PulseOutput::GiveUp() {
  std::lock_guard lock(mutex_);
  state_ = State::kUnavailable;
  if (fallback_) fallback_->Play(divisor_);
}

void PulseOutput::Stream(SampleClock clock) {
  ToneSchedule schedule(clock);
  for (;;) {
    pa_simple* stream = Connect(servers_);
    if (stream == nullptr) {
      GiveUp();
      return;
    }
    const bool server_gone = !Feed(stream, schedule);
    pa_simple_free(stream);
    if (server_gone) {
      GiveUp();
      return;
    }
    changes_.Wait();
  }
}

bool PulseOutput::Feed(pa_simple* stream, ToneSchedule& schedule) {
  std::array<std::int16_t, SamplesIn(kBlock)> block;
  const auto block_samples = static_cast<std::int64_t>(block.size());
  // The tone was asked for a moment ago: the first block starts the trail behind the clock, so
  // that it sounds whole, however long connecting took.
  std::int64_t position = schedule.SampleAt(SampleClock::Clock::now()) - kTrail;
  std::int64_t silent_samples = 0;
  while (silent_samples < SamplesIn(kIdleAfter)) {
    SampleClock::Clock::time_point now;
    schedule.Add(changes_.Take(now));
    const std::int64_t clock_at = schedule.SampleAt(now);
    if (schedule.Silent() && position < clock_at - kMostTrail) position = clock_at - kTrail;
    // Never ahead of the clock: a change asked for later could not be placed any more.
    if (position + block_samples > clock_at) {
      std::this_thread::sleep_for(
          std::chrono::microseconds((position + block_samples - clock_at) * 1'000'000 / kSampleRate));
      continue;
    }
    schedule.Render(position, block);
    position += block_samples;
    silent_samples = schedule.Silent() ? silent_samples + block_samples : 0;
    // Blocks while the server's buffer is full: this is what paces the thread.
    int error = 0;
    if (pa_simple_write(stream, block.data(), sizeof block, &error) < 0) return false;
  }
  return true;
}

}  // namespace crt::speaker
