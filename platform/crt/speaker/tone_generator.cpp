#include "platform/crt/speaker/tone_generator.h"

#include <algorithm>

namespace crt::speaker {

namespace {
// Below this the divisor would not fit in the timer's 16-bit counter.
constexpr std::uint16_t kLowestHz = 19;
}  // namespace

std::uint16_t DivisorFor(std::uint16_t hz) {
  if (hz < kLowestHz) return 0;
  return static_cast<std::uint16_t>(kTimerHz / hz);
}

void ToneGenerator::Start(std::uint16_t divisor) {
  if (divisor == 0) return;
  if (Sounding()) {
    // The same fraction of the period in the new one; the product fits easily in 64 bits.
    phase_ = phase_ * divisor / divisor_;
  } else {
    phase_ = 0;
  }
  divisor_ = divisor;
}

void ToneGenerator::Stop() { divisor_ = 0; }

void ToneGenerator::Skip(std::int64_t samples) {
  if (!Sounding()) return;  // a tone always starts at the beginning of its period
  const auto period = static_cast<std::int64_t>(Period());
  // Reduced first, so that the product stays small; the phase is in [0, period).
  const std::int64_t step = (samples % period) * static_cast<std::int64_t>(kTimerHz) % period;
  phase_ = static_cast<std::uint64_t>((static_cast<std::int64_t>(phase_) + step + period) % period);
}

void ToneGenerator::Render(std::span<std::int16_t> out) {
  if (!Sounding()) {
    std::fill(out.begin(), out.end(), std::int16_t{0});
    return;
  }
  const std::uint64_t period = Period();
  const std::uint64_t half = period / 2;  // exact: the sample rate is even
  for (auto& sample : out) {
    sample = phase_ < half ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
    // One sample is kTimerHz units; above the Nyquist rate that can be more than a period.
    phase_ = (phase_ + kTimerHz) % period;
  }
}

}  // namespace crt::speaker
