#pragma once
// Tones through the sound server (PulseAudio's simple API; PipeWire serves it too), written by
// an audio thread of its own with a short buffer, so that tones of a few tens of milliseconds
// stay distinct. Each change is placed at the sample of the moment it was asked for, so the
// tones last exactly as long as the program's pauses, whenever the thread gets to them.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/crt/speaker/pulse_library.h"
#include "platform/crt/speaker/tone_output.h"
#include "platform/crt/speaker/tone_schedule.h"

namespace crt::speaker {

class PulseOutput final : public ToneOutput {
 public:
  // servers: the list to try (see PulseServers). When none answers, the tones go to fallback,
  // or nowhere when it is null.
  PulseOutput(std::string servers, std::unique_ptr<ToneOutput> fallback);

  // Starts the audio thread, which loads the client library and waits for the first tone.
  void Prepare() override;
  // Starts the audio thread if Prepare did not; the program goes on at once.
  void Play(std::uint16_t divisor) override;
  void Restore() noexcept override;

 private:
  enum class State { kIdle, kStarted, kUnavailable };

  // Under the lock: starts the thread once.
  void StartLocked();
  // The audio thread: connects at the first tone and after each pause of the stream.
  void Stream(SampleClock clock);
  // Writes the tones until a long silence (true) or until the server goes away (false).
  bool Feed(const PulseLibrary& pulse, pa_simple* stream, ToneSchedule& schedule);
  void GiveUp();

  const std::string servers_;
  const std::unique_ptr<ToneOutput> fallback_;
  std::mutex mutex_;
  State state_ = State::kIdle;
  std::uint16_t divisor_ = 0;  // the tone asked for last, 0 for silence: for the fallback
  ChangeQueue changes_;
};

}  // namespace crt::speaker
