#pragma once
// A PC emulated by QEMU (TCG: no KVM needed) that boots the host's own Linux kernel and an
// initramfs, with its screen on the Linux console, VGA text mode or the framebuffer console. The
// test reads the screen as pixels through the monitor's screendump and types at it with sendkey,
// which gives the console the keyboard's own scan codes.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tests/realterm/host_process.h"
#include "tests/realterm/screenshot.h"

namespace linuxconsole {

enum class Display {
  kVgaText,      // 80 x 25 cells of 9 x 16 pixels, the adapter's own font and palette
  kFramebuffer,  // a 640 x 480 VESA mode with the kernel's 8 x 16 font: 80 x 30 cells
};

// The kernel that the host boots with: the newest /boot/vmlinuz-*; std::nullopt when there is none.
std::optional<std::filesystem::path> HostKernel();

class VirtualPc {
 public:
  // Boots; `directory` takes the monitor's socket, the screen dumps and the serial line's log,
  // where the kernel and the initramfs' init write. Throws std::runtime_error when QEMU does not
  // start or its monitor does not answer.
  VirtualPc(const std::filesystem::path& kernel, const std::filesystem::path& initramfs, Display display,
            const std::filesystem::path& directory);
  ~VirtualPc();
  VirtualPc(const VirtualPc&) = delete;
  VirtualPc& operator=(const VirtualPc&) = delete;

  // The screen as it is now; std::nullopt once the machine has gone.
  std::optional<realterm::Screenshot> Screen();
  // Presses and releases a key by QEMU's name for it ("a", "spc", "alt-tab", "shift-f3", "kp_7").
  void SendKey(std::string_view name);
  // Whether the machine has powered off (QEMU has ended), within the timeout.
  bool WaitPoweredOff(harness::Duration timeout);
  std::string SerialLog() const;

 private:
  std::string Command(std::string_view line);
  std::string ReadToPrompt();

  std::filesystem::path directory_;
  std::unique_ptr<realterm::Child> qemu_;
  int monitor_ = -1;
};

}  // namespace linuxconsole
