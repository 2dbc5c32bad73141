#include "platform/crt/speaker/pulse_output.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "platform/crt/speaker/audio_thread.h"

namespace crt::speaker {

namespace {

using std::chrono::milliseconds;

// The thread renders a block at a time.
constexpr milliseconds kBlock{5};
// What the server holds ahead of the speaker. PulseAudio takes a client's samples in on its main
// thread, which is not a real-time one: on a busy machine a buffer much shorter than this runs
// dry between two of its turns, and the tone has a hole.
constexpr milliseconds kTargetBuffer{20};
// After this much silence the thread closes the stream, so that the server may let the sound
// device sleep, and waits for the next tone.
constexpr milliseconds kIdleAfter{1000};
// A connection slower than the trail would cut the tones asked for while it was made; they
// sound whole instead, this much late at most. Older ones are past hearing.
constexpr milliseconds kMostLate{500};

constexpr std::int64_t SamplesIn(milliseconds span) { return span.count() * kSampleRate / 1000; }
constexpr std::uint32_t BytesIn(milliseconds span) {
  return static_cast<std::uint32_t>(SamplesIn(span) * static_cast<std::int64_t>(sizeof(std::int16_t)));
}
constexpr std::uint32_t kServerDefault = static_cast<std::uint32_t>(-1);
// How far the rendering trails the clock: the buffer's worth and a block, so that the server's
// buffer stays full while every change asked for is already known when its sample is rendered.
constexpr std::int64_t kTrail = SamplesIn(kTargetBuffer + kBlock);
// In a silence the rendering catches up when it trails by more than this, after a sleep, a slow
// connection, or when the sound card's clock runs slower than the system's; a tone is never cut
// for it.
constexpr std::int64_t kMostTrail = kTrail + SamplesIn(2 * kBlock);

pa_simple* Connect(const PulseLibrary& pulse, const std::string& servers) {
  const pa_sample_spec format{PA_SAMPLE_S16LE, kSampleRate, 1};
  pa_buffer_attr buffer{};
  buffer.maxlength = kServerDefault;
  buffer.tlength = BytesIn(kTargetBuffer);
  // Playing starts once the whole buffer is there: the samples are at hand when a stream starts
  // (it trails the clock), and a stream that began on one block would run dry at once.
  buffer.prebuf = BytesIn(kTargetBuffer);
  buffer.minreq = BytesIn(kBlock);
  buffer.fragsize = kServerDefault;
  int error = 0;
  return pulse.simpleNew(servers.c_str(), "kalvinor", PA_STREAM_PLAYBACK, nullptr, "speaker", &format, nullptr,
                          &buffer, &error);
}

}  // namespace

PulseOutput::PulseOutput(std::string servers, std::unique_ptr<ToneOutput> fallback)
    : servers_(std::move(servers)), fallback_(std::move(fallback)) {}

void PulseOutput::StartLocked() {
  if (state_ != State::kIdle) return;
  const SampleClock clock(SampleClock::Clock::now());
  state_ = StartAudioThread([this, clock] { Stream(clock); }) ? State::kStarted : State::kUnavailable;
}

void PulseOutput::Prepare() {
  std::lock_guard lock(mutex_);
  StartLocked();
}

void PulseOutput::Play(std::uint16_t divisor) {
  std::lock_guard lock(mutex_);
  divisor_ = divisor;
  if (state_ == State::kIdle && divisor == 0) return;
  // Stamped first: starting the thread takes a while on a busy machine, and the tone began now.
  if (state_ != State::kUnavailable) changes_.Push(divisor);
  StartLocked();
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
  // Loading is ordinary work, done at the ordinary priority.
  const PulseLibrary* const pulse = LoadPulseLibrary();
  if (pulse == nullptr) {
    GiveUp();
    return;
  }
  ToneSchedule schedule(clock);
  // Streaming must keep up with the sound card: from here on ahead of ordinary work where that is
  // allowed, also the client library's own thread, which each connection starts and which
  // inherits the policy.
  RequestRealtime();
  for (;;) {
    changes_.Wait();
    pa_simple* stream = Connect(*pulse, servers_);
    if (stream == nullptr) {
      GiveUp();
      return;
    }
    const bool serverGone = !Feed(*pulse, stream, schedule);
    pulse->simpleFree(stream);
    if (serverGone) {
      GiveUp();
      return;
    }
  }
}

bool PulseOutput::Feed(const PulseLibrary& pulse, pa_simple* stream, ToneSchedule& schedule) {
  std::array<std::int16_t, SamplesIn(kBlock)> block;
  const auto blockSamples = static_cast<std::int64_t>(block.size());
  SampleClock::Clock::time_point now;
  schedule.Add(changes_.Take(now));
  // The stream begins a trail's worth of silence before the tone that woke the thread: the server
  // splices a new stream in by rewinding its sink, which may garble the first milliseconds, and
  // a connection that took longer than the trail must not cut the tone asked for meanwhile.
  std::int64_t start = schedule.SampleAt(now);
  if (const std::optional<std::int64_t> first = schedule.NextChange()) {
    start = std::clamp(*first, schedule.SampleAt(now - kMostLate), start);
  }
  std::int64_t position = start - kTrail;
  std::int64_t silentSamples = 0;
  while (silentSamples < SamplesIn(kIdleAfter)) {
    schedule.Add(changes_.Take(now));
    const std::int64_t clockAt = schedule.SampleAt(now);
    if (schedule.Silent() && position < clockAt - kMostTrail) position = clockAt - kTrail;
    // Never ahead of the clock: a change asked for later could not be placed any more.
    if (position + blockSamples > clockAt) {
      std::this_thread::sleep_for(
          std::chrono::microseconds((position + blockSamples - clockAt) * 1'000'000 / kSampleRate));
      continue;
    }
    schedule.Render(position, block);
    position += blockSamples;
    silentSamples = schedule.Silent() ? silentSamples + blockSamples : 0;
    // Blocks while the server's buffer is full: this is what paces the thread.
    int error = 0;
    if (pulse.simpleWrite(stream, block.data(), sizeof block, &error) < 0) return false;
  }
  return true;
}

}  // namespace crt::speaker
