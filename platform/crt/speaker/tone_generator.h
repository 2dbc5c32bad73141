#pragma once
// The speaker's waveform: the PC timer's square wave, sampled at the output's rate.
#include <cstddef>
#include <cstdint>
#include <span>

namespace crt::speaker {

inline constexpr std::uint32_t kTimerHz = 1193181;  // the PC timer's input clock
inline constexpr std::uint32_t kSampleRate = 48000;
// About 21 % of full scale: clearly audible, never harsh.
inline constexpr std::int16_t kAmplitude = 7000;

// The timer divisor for a tone of hz, as the PC computes it; 0 when hz is too low for a 16-bit
// divisor (hz <= 18), which means "no change".
std::uint16_t DivisorFor(std::uint16_t hz);

// A square wave of kTimerHz / divisor Hz: high for the first half of each period, low for the
// second, as the timer's square-wave mode drives the speaker. The phase is kept in units of
// 1/kSampleRate timer ticks, so every period is exact and nothing drifts.
class ToneGenerator {
 public:
  // Starts a tone, or changes to it with the phase running on: the point reached in the current
  // period carries over to the new one, so the wave neither jumps nor pauses.
  void Start(std::uint16_t divisor);
  void Stop();
  // Moves the wave on by `samples` without writing them, or back for a negative count: the
  // phase is then where writing them would have left it.
  void Skip(std::int64_t samples);
  bool Sounding() const { return divisor_ != 0; }

  // Writes the next samples: the wave while a tone sounds, zeros otherwise.
  void Render(std::span<std::int16_t> out);

 private:
  std::uint64_t Period() const { return std::uint64_t{divisor_} * kSampleRate; }

  std::uint16_t divisor_ = 0;
  std::uint64_t phase_ = 0;  // in [0, Period())
};

}  // namespace crt::speaker
