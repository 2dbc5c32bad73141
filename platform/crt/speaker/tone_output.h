#pragma once
// Where the speaker's tones go: the sound server, the console's own speaker or a WAV file.
#include <cstdint>

namespace crt::speaker {

class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // Makes ready, off the program's thread, what the first tone needs, so that it sounds at once.
  virtual void Prepare() {}
  // Sounds the timer divisor's square wave from now on, or silence for 0. Called from the
  // program's thread; it never waits for a device.
  virtual void Play(std::uint16_t divisor) = 0;
  // Silences whatever would go on sounding after the process ends. Async-signal-safe.
  virtual void Restore() noexcept {}
};

}  // namespace crt::speaker
