#pragma once
// Tones through the sound server (PulseAudio; PipeWire serves it too), written by an audio thread
// of its own. The server holds a buffer's worth of samples ahead, rendered as if nothing would
// change; a change of tone writes the samples from its own moment on anew, in place of those, so
// that it is heard at once, and each tone lasts exactly as long as the program's pause.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/crt/speaker/pulse_library.h"
#include "platform/crt/speaker/pulse_stream.h"
#include "platform/crt/speaker/tone_output.h"
#include "platform/crt/speaker/tone_schedule.h"

namespace crt::speaker {

class PulseOutput final : public ToneOutput {
 public:
  // servers: the list to try (see PulseServers). When none answers, the tones go to fallback,
  // or nowhere when it is null.
  PulseOutput(std::string servers, std::unique_ptr<ToneOutput> fallback);

  // Starts the audio thread, which loads the client library, connects, and waits for the first
  // tone with its stream paused.
  void Prepare() override;
  // Starts the audio thread if Prepare did not; the program goes on at once.
  void Play(std::uint16_t divisor) override;
  void Restore() noexcept override;

 private:
  // kStarted: the thread runs, connecting or connected. kServerGone: it waits for a change to
  // try the server again, and the fallback plays meanwhile. kUnavailable: nothing can play
  // through a server (no client library, no thread, no server named), for good.
  enum class State { kIdle, kStarted, kServerGone, kUnavailable };

  // Under the lock: starts the thread once.
  void StartLocked();
  // The audio thread: connects, plays until the server goes away, and connects again.
  void Stream(SampleClock clock);
  // Writes the tones as the server asks for them; returns when the server has gone.
  void Feed(PulseStream& stream, ToneSchedule& schedule);
  // One connection: opens a stream and plays until the server goes away.
  void PlayThroughServer(const PulseLibrary& pulse, SampleClock clock);
  // The thread plays through no server now: the fallback plays in its place.
  void Leave(State state);

  const std::string servers_;
  const std::unique_ptr<ToneOutput> fallback_;
  std::mutex mutex_;
  State state_ = State::kIdle;
  std::uint16_t divisor_ = 0;      // the tone asked for last, 0 for silence: for the fallback
  PulseStream* stream_ = nullptr;  // while the audio thread plays, for waking it
  ChangeQueue changes_;
};

}  // namespace crt::speaker
