#include <array>
#include <cstdint>
#include <string_view>

#include <unistd.h>

#include "platform/machine/machine.h"
#include "platform/runtime/channel_drivers.h"
#include "platform/runtime/exit_signals.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/text_channel.h"

// The start of the program image, from the linker.
extern "C" const char __executable_start[];

namespace rt {
namespace {

constexpr int kStandardOutput = 1;
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

FinalUpdateHook finalUpdateHook = nullptr;
bool ending = false;

// Everything an end does before the process goes: the channels are written out and closed, the
// screen gets its last update and the terminal is restored. A failure on the way out that ends
// the program again skips what already ran.
void Finish() {
  if (!ending) {
    ending = true;
    FlushAll();
    if (StdIn.mode != ChannelMode::closed) Close(StdIn);
    if (StdOut.mode != ChannelMode::closed) Close(StdOut);
    if (finalUpdateHook != nullptr) finalUpdateHook();
  }
  detail::RestoreOnce();
}

// "Runtime error NNN at SSSS:OOOO." and a line end.
class StopMessage {
 public:
  StopMessage(int code, std::uint32_t place) {
    Append("Runtime error ");
    AppendDecimal(static_cast<unsigned>(code) % 1000, 3);
    Append(" at ");
    AppendHex(place >> 16, 4);
    Append(":");
    AppendHex(place & 0xFFFF, 4);
    Append(".\r\n");
  }
  std::string_view view() const { return {text_.data(), length_}; }

 private:
  void Append(std::string_view part) {
    for (const char c : part) text_[length_++] = c;
  }
  void AppendDigits(unsigned value, unsigned base, int count) {
    for (int i = count - 1; i >= 0; --i) {
      text_[length_ + static_cast<std::size_t>(i)] = kHexDigits[value % base];
      value /= base;
    }
    length_ += static_cast<std::size_t>(count);
  }
  void AppendDecimal(unsigned value, int count) { AppendDigits(value, 10, count); }
  void AppendHex(unsigned value, int count) { AppendDigits(value, 16, count); }

  std::array<char, 40> text_{};
  std::size_t length_ = 0;
};

}  // namespace

void InitRuntime() {
  machine::InitProgramPrefix();
  Bind(StdIn, "");
  OpenRead(StdIn);
  Bind(StdOut, "");
  OpenWrite(StdOut);
  detail::InstallExitSignals();
}

void SetFinalUpdateHook(FinalUpdateHook hook) { finalUpdateHook = hook; }

void Halt(int code) {
  Finish();
  _exit(code);
}

void RunError(int code, const void* place) {
  Finish();
  detail::WriteAll(kStandardOutput, StopMessage(code, ImageOffset(place)).view());
  _exit(code);
}

std::uint32_t ImageOffset(const void* address) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                    reinterpret_cast<std::uintptr_t>(__executable_start));
}

}  // namespace rt
