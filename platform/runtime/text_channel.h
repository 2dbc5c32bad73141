#pragma once
// Text channels of the run-time library: a binding, a handle, a mode and a 128-character buffer.
// One pending result code serves all channels: while it is not 0, every write, line end and
// flush on every channel does nothing, until LastIoResult reads and clears it.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/runtime/error_codes.h"
#include "platform/runtime/short_string.h"

namespace rt {

enum class ChannelMode : std::uint8_t { kClosed, kInput, kOutput };

// The far end of an open channel.
class ChannelDriver {
 public:
  virtual ~ChannelDriver() = default;
  // Devices receive their text at the end of every write statement; disk files only when the
  // buffer fills and when the channel is closed.
  virtual bool IsDevice() const = 0;
  // Passes text on; returns 0 or a result code.
  virtual int Write(std::string_view text) = 0;
  // Releases what the driver holds (a standard handle stays open); returns 0 or a result code.
  virtual int Close() = 0;
  // The operating system's handle behind the channel (0 when there is none).
  virtual int Handle() const = 0;
};

// Opens drivers for a binding that is not a name: the text-screen facility's reader and writer,
// and the console device that "CON" names.
class ChannelOpener {
 public:
  virtual ~ChannelOpener() = default;
  // Returns the driver, or nullptr with result set to the code of the failure.
  virtual std::unique_ptr<ChannelDriver> Open(ChannelMode mode, int& result) = 0;

 protected:
  ChannelOpener() = default;
};

// A channel that is destroyed while open leaves the list of open output channels; what its buffer
// still holds is lost, as with a file that is never closed.
struct TextChannel {
  ~TextChannel();

  ShortString<79> name;
  ChannelOpener* opener = nullptr;  // not null: bound to a facility instead of to the name
  int handle = 0;
  ChannelMode mode = ChannelMode::kClosed;
  std::array<char, 128> buffer{};
  std::uint8_t used = 0;
  std::unique_ptr<ChannelDriver> driver;
  TextChannel* nextOutput = nullptr;  // the next channel open for writing (FlushAll's list)
};

// Binds to a device or file name (the empty name: the standard handles; "CON" and "NUL" in any
// case: the console and the device that discards). Never fails. A channel that is still open is
// closed first, so that nothing it holds is lost.
void Bind(TextChannel& channel, std::string_view name);
// Binds to a facility's own reader and writer.
void BindTo(TextChannel& channel, ChannelOpener& opener);
// Opens read-only; a failure leaves the operating system's code pending, the channel closed and
// its handle 0. A channel that is already open is closed first.
void OpenRead(TextChannel& channel);
// Opens for writing (creating or truncating a file); a failure leaves its code pending.
void OpenWrite(TextChannel& channel);
// Writes out what the buffer holds and closes; closing a channel that is not open sets 103.
void Close(TextChannel& channel);
// Returns the pending result code and sets it back to 0.
int LastIoResult();

// Parts of a write statement. Writing puts text into the buffer (passing it on whenever the buffer
// fills); ending the statement passes a device's text on.
void PutText(TextChannel& channel, std::string_view text);
void EndStatement(TextChannel& channel);
// Passes on whatever the buffer holds, device or disk file alike; nothing for a channel that is not
// open for writing.
void Flush(TextChannel& channel);
// Flushes every channel open for writing: before another program takes over the handles.
void FlushAll();

// The program-wide standard channels.
extern TextChannel StdIn;
extern TextChannel StdOut;

}  // namespace rt
