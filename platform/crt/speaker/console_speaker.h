#pragma once
// The Linux console's own speaker, driven with the timer divisor as the PC drives it.
#include <memory>

#include "platform/crt/speaker/tone_output.h"

namespace crt::speaker {

class ConsoleSpeaker final : public ToneOutput {
 public:
  // The speaker of the virtual terminal open on fd, or nullptr when fd is no virtual terminal or
  // its speaker may not be driven from here (another user's console).
  static std::unique_ptr<ConsoleSpeaker> Probe(int fd);

  void Play(std::uint16_t divisor) override;
  void Restore() noexcept override;  // a tone would otherwise sound on after the program ends

 private:
  explicit ConsoleSpeaker(int fd) : fd_(fd) {}

  int fd_;
};

}  // namespace crt::speaker
