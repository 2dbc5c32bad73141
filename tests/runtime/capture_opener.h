#pragma once
// A channel end of the test's own: it records every piece of text passed on to it, so that a test
// sees both what was written and when the buffer let it go.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/text_channel.h"

namespace rt::testing {

class CaptureOpener final : public ChannelOpener {
 public:
  explicit CaptureOpener(bool device = true) : device_(device) {}

  std::unique_ptr<ChannelDriver> Open(ChannelMode /*mode*/, int& /*result*/) override {
    return std::make_unique<Driver>(*this);
  }

  // Everything passed on so far, joined.
  std::string Text() const {
    std::string text;
    for (const std::string& piece : pieces) text += piece;
    return text;
  }

  std::vector<std::string> pieces;
  bool closed = false;

 private:
  class Driver final : public ChannelDriver {
   public:
    explicit Driver(CaptureOpener& owner) : owner_(owner) {}
    bool IsDevice() const override { return owner_.device_; }
    int Write(std::string_view text) override {
      owner_.pieces.emplace_back(text);
      return 0;
    }
    int Close() override {
      owner_.closed = true;
      return 0;
    }
    int Handle() const override { return 0; }

   private:
    CaptureOpener& owner_;
  };

  bool device_;
};

}  // namespace rt::testing
