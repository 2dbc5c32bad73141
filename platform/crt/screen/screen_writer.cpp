// StdIn and StdOut while they are bound to the facility.
#include <memory>

#include "platform/crt/screen/screen_channels.h"
#include "platform/crt/screen/screen_model.h"
#include "platform/crt/screen/teletype.h"
#include "platform/runtime/error_codes.h"

namespace crt {
namespace {

class ScreenWriter final : public rt::ChannelDriver {
 public:
  bool IsDevice() const override { return true; }
  int Write(std::string_view text) override {
    PutText(Screen(), text, WindowLayout(), Hooks().bell);
    Hooks().updateIfDue();
    return 0;
  }
  int Close() override { return 0; }
  int Handle() const override { return 0; }
};

// Keys come from ReadKeyChar, never through a channel, so this reader only has to open.
class KeyboardReader final : public rt::ChannelDriver {
 public:
  bool IsDevice() const override { return true; }
  int Write(std::string_view /*text*/) override { return rt::kNotOpenForOutput; }
  int Close() override { return 0; }
  int Handle() const override { return 0; }
};

class ScreenChannels final : public rt::ChannelOpener {
 public:
  std::unique_ptr<rt::ChannelDriver> Open(rt::ChannelMode mode, int& result) override {
    result = 0;
    if (mode == rt::ChannelMode::kInput) return std::make_unique<KeyboardReader>();
    return std::make_unique<ScreenWriter>();
  }
};

// Holds nothing: one opener serves every channel bound to the screen.
ScreenChannels screenChannels;

}  // namespace

rt::ChannelOpener& ScreenChannelOpener() { return screenChannels; }

}  // namespace crt
