#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/write_all.h"
#include "platform/machine/machine.h"
#include "platform/runtime/channel_drivers.h"
#include "platform/runtime/exit_signals.h"
#include "platform/runtime/installed_hooks.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/text_channel.h"

// The start of the program image, from the linker.
extern "C" const char __executable_start[];

namespace rt {
namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;
constexpr int kStandardHandles = 3;
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

bool ending = false;

// The first part of every end: the channels are written out, in the order they were opened, and
// closed. False when an end is under way already: a failure on the way out that ends the program
// again skips what already ran.
bool CloseChannels() {
  if (ending) return false;
  ending = true;
  FlushAll();
  if (StdIn.mode != ChannelMode::kClosed) Close(StdIn);
  if (StdOut.mode != ChannelMode::kClosed) Close(StdOut);
  return true;
}

// The last part: the screen's last update, then the terminal restored.
void GiveBackTerminal(bool updated) {
  const HostHooks& hooks = detail::InstalledHooks();
  if (updated && hooks.finalUpdate != nullptr) hooks.finalUpdate(hooks.user);
  detail::RestoreOnce();
}

void Finish() { GiveBackTerminal(CloseChannels()); }

// The direct console output: at the cursor through the console device while standard output is
// the console as inherited, else to standard output wherever it leads. Neither the pending result
// nor a channel's buffer is involved.
void WriteDirect(std::string_view text) {
  if (machine::PrefixByte(machine::kPrefixHandleTable + 1) == machine::kConsoleAsInherited) {
    int result = 0;
    if (const auto console = detail::OpenNamed("CON", ChannelMode::kOutput, result)) {
      console->Write(text);
      return;
    }
  }
  host::WriteAll(kStandardOutput, text);
}

// A standard handle that the parent left closed gets /dev/null, which takes the lowest free
// descriptor: the closed handle itself, since those below it are open by then.
void OpenClosedStandardHandles() {
  for (int fd = 0; fd < kStandardHandles; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
  }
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
  OpenClosedStandardHandles();
  machine::InitProgramPrefix();
  Bind(StdIn, "");
  OpenRead(StdIn);
  Bind(StdOut, "");
  OpenWrite(StdOut);
  detail::InstallExitSignals();
}

void Halt(int code) {
  Finish();
  _exit(code);
}

void HaltSaying(int code, std::string_view line) {
  Finish();
  host::WriteAllWaiting(kStandardError, line, -1, nullptr);
  host::WriteAllWaiting(kStandardError, "\n", -1, nullptr);
  _exit(code);
}

void FailSaying(std::string_view message) { HaltSaying(1, "kalvinor: " + std::string(message)); }

void RunError(int code, const void* place) {
  const StopMessage message(code, ImageOffset(place));
  if (CloseChannels()) {
    WriteDirect(message.view());
    GiveBackTerminal(true);
  } else {
    GiveBackTerminal(false);
    host::WriteAll(kStandardOutput, message.view());
  }
  _exit(code);
}

void EndIfRequested() {
  const int signal = detail::RequestedEnd();
  if (signal == 0 || ending) return;
  Finish();
  detail::EndBySignal(signal);
}

std::uint32_t ImageOffset(const void* address) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                    reinterpret_cast<std::uintptr_t>(__executable_start));
}

}  // namespace rt
