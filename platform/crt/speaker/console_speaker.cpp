#include "platform/crt/speaker/console_speaker.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

namespace crt::speaker {

namespace {
// KIOCSOUND takes the timer divisor itself; 0 switches the speaker off.
bool SetSound(int fd, unsigned long divisor) { return ioctl(fd, KIOCSOUND, divisor) == 0; }
}  // namespace

std::unique_ptr<ConsoleSpeaker> ConsoleSpeaker::Probe(int fd) {
  // Switching it off is harmless and fails exactly where a tone would fail: on a terminal that
  // is not a virtual console (ENOTTY, EINVAL) or one that the process may not drive (EPERM).
  if (fd < 0 || !SetSound(fd, 0)) return nullptr;
  return std::unique_ptr<ConsoleSpeaker>(new ConsoleSpeaker(fd));
}

void ConsoleSpeaker::Play(std::uint16_t divisor) { SetSound(fd_, divisor); }

void ConsoleSpeaker::Restore() noexcept { SetSound(fd_, 0); }

}  // namespace crt::speaker
