// The console device "CON": the screen as the operating system's console writes it.
#include <bitset>
#include <memory>

#include "platform/crt/screen/screen_channels.h"
#include "platform/crt/screen/screen_model.h"
#include "platform/crt/screen/teletype.h"
#include "platform/runtime/error_codes.h"

namespace crt {
namespace {

// Handles 0 to 4 are the inherited standard ones; a process has 20 in all.
constexpr int kFirstFreeHandle = 5;
constexpr int kHandleCount = 20;

using HandleTable = std::bitset<kHandleCount>;

class ConsoleDevice final : public rt::ChannelDriver {
 public:
  // Holds handle in handles until it is closed.
  ConsoleDevice(HandleTable& handles, int handle) : handles_(handles), handle_(handle) {}
  ~ConsoleDevice() override { Release(); }
  ConsoleDevice(const ConsoleDevice&) = delete;
  ConsoleDevice& operator=(const ConsoleDevice&) = delete;

  bool IsDevice() const override { return true; }
  int Write(std::string_view text) override {
    ScreenGrid& grid = Screen();
    // No attribute: the console keeps the colours on the screen.
    PutText(grid, text, TextLayout{WholeGrid(grid), std::nullopt}, Hooks().bell);
    Hooks().updateIfDue();
    return 0;
  }
  int Close() override {
    Release();
    return 0;
  }
  int Handle() const override { return handle_; }

 private:
  void Release() {
    if (handle_ != 0) handles_.reset(static_cast<std::size_t>(handle_));
    handle_ = 0;
  }

  HandleTable& handles_;
  int handle_;
};

// Gives each device that it opens a handle of the process's that no open device holds.
class ConsoleOpener final : public rt::ChannelOpener {
 public:
  std::unique_ptr<rt::ChannelDriver> Open(rt::ChannelMode /*mode*/, int& result) override {
    for (int handle = kFirstFreeHandle; handle < kHandleCount; ++handle) {
      if (handlesInUse_.test(static_cast<std::size_t>(handle))) continue;
      handlesInUse_.set(static_cast<std::size_t>(handle));
      result = 0;
      return std::make_unique<ConsoleDevice>(handlesInUse_, handle);
    }
    result = rt::kTooManyOpenFiles;
    return nullptr;
  }

 private:
  HandleTable handlesInUse_;
};

// The process's one console device, as its handles are the process's.
ConsoleOpener consoleDevice;

}  // namespace

rt::ChannelOpener& ConsoleDeviceOpener() { return consoleDevice; }

}  // namespace crt
