#include "platform/crt/speaker/pulse_output.h"

#include <pulse/simple.h>

#include <array>
#include <chrono>
#include <utility>

#include "platform/crt/speaker/audio_thread.h"

namespace crt::speaker {

namespace {

using std::chrono::milliseconds;

// The thread renders a block at a time; a change of tone shows in the next block.
constexpr milliseconds kBlock{5};
// What the server holds ahead of the speaker: the delay from a change to the ear.
constexpr milliseconds kTargetBuffer{15};
// After this much silence the thread stops feeding the stream and sleeps until the next tone.
constexpr milliseconds kIdleAfter{1000};

constexpr std::uint32_t SamplesIn(milliseconds span) {
  return static_cast<std::uint32_t>(span.count() * kSampleRate / 1000);
}
constexpr std::uint32_t BytesIn(milliseconds span) {
  return SamplesIn(span) * static_cast<std::uint32_t>(sizeof(std::int16_t));
}
constexpr std::uint32_t kServerDefault = static_cast<std::uint32_t>(-1);
constexpr std::uint32_t kIdleBlocks = static_cast<std::uint32_t>(kIdleAfter / kBlock);

pa_simple* Connect(const std::string& servers) {
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kSampleRate, 1};
  pa_buffer_attr buffer{};
  buffer.maxlength = kServerDefault;
  buffer.tlength = BytesIn(kTargetBuffer);
  // Playing starts, and starts again after the sleep, as soon as one block is there.
  buffer.prebuf = BytesIn(kBlock);
  buffer.minreq = BytesIn(kBlock);
  buffer.fragsize = kServerDefault;
  int error = 0;
  return pa_simple_new(servers.c_str(), "kalvinor", PA_STREAM_PLAYBACK, nullptr, "speaker", &spec,
                       nullptr, &buffer, &error);
}

}  // namespace

PulseOutput::PulseOutput(std::string servers, std::unique_ptr<ToneOutput> fallback)
    : servers_(std::move(servers)), fallback_(std::move(fallback)) {}

void PulseOutput::Play(std::uint16_t divisor) {
  std::lock_guard lock(mutex_);
  divisor_ = divisor;
  if (state_ == State::kIdle && divisor != 0) {
    state_ = StartAudioThread([this] { Stream(); }) ? State::kStarted : State::kUnavailable;
  }
  if (state_ == State::kUnavailable) {
    if (fallback_) fallback_->Play(divisor);
    return;
  }
  if (divisor != 0) {
    generator_.Start(divisor);
  } else {
    generator_.Stop();
  }
  wake_.notify_one();
}

void PulseOutput::Restore() noexcept {
  if (fallback_) fallback_->Restore();
}

void PulseOutput::GiveUp() {
  std::lock_guard lock(mutex_);
  state_ = State::kUnavailable;
  if (fallback_) fallback_->Play(divisor_);
}

void PulseOutput::Stream() {
  pa_simple* stream = Connect(servers_);
  if (stream == nullptr) {
    GiveUp();
    return;
  }
  std::array<std::int16_t, SamplesIn(kBlock)> block;
  std::uint32_t silent_blocks = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (silent_blocks >= kIdleBlocks) {
        wake_.wait(lock, [this] { return generator_.Sounding(); });
      }
      generator_.Render(block);
      silent_blocks = generator_.Sounding() ? 0 : silent_blocks + 1;
    }
    // Blocks while the server's buffer is full: this is what paces the thread.
    int error = 0;
    if (pa_simple_write(stream, block.data(), sizeof block, &error) < 0) {
      pa_simple_free(stream);
      GiveUp();
      return;
    }
  }
}

}  // namespace crt::speaker
