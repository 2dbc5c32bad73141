#include "platform/runtime/text_channel.h"

#include <algorithm>

#include "platform/runtime/channel_drivers.h"
#include "platform/runtime/error_codes.h"
#include "platform/runtime/output_registry.h"
#include "platform/runtime/pending_result.h"

namespace rt {

TextChannel StdIn;
TextChannel StdOut;

namespace {

// An opener that fails without saying why is taken to have been refused.

bool Silenced() { return detail::PendingResult() != 0; }

// Passes the buffer on; whatever the driver does not take is dropped with the failure's code.
void PassOn(TextChannel& channel) {
  if (channel.used == 0) return;
  const int result = channel.driver->Write(std::string_view(channel.buffer.data(), channel.used));
  channel.used = 0;
  detail::SetPendingResult(result);
}

// Closes an open channel: an output channel's buffer is written out first, unless a code is
// pending, then the driver lets go of its handle.
void Release(TextChannel& channel) {
  if (channel.mode == ChannelMode::kOutput) {
    if (!Silenced()) PassOn(channel);
    detail::UnregisterOutput(channel);
  }
  const int result = channel.driver->Close();
  channel.driver.reset();
  channel.mode = ChannelMode::kClosed;
  channel.handle = 0;
  channel.used = 0;
  detail::SetPendingResult(result);
}

void Rebind(TextChannel& channel, std::string_view name, ChannelOpener* opener) {
  if (channel.mode != ChannelMode::kClosed) Release(channel);
  channel.name = name;
  channel.opener = opener;
  channel.handle = 0;
}

void Open(TextChannel& channel, ChannelMode mode) {
  if (channel.mode != ChannelMode::kClosed) Release(channel);
  int result = 0;
  std::unique_ptr<ChannelDriver> driver =
      channel.opener != nullptr ? channel.opener->Open(mode, result) : detail::OpenNamed(channel.name, mode, result);
  if (driver == nullptr) {
    channel.handle = 0;
    detail::SetPendingResult(result != 0 ? result : kAccessDenied);
    return;
  }
  channel.driver = std::move(driver);
  channel.handle = channel.driver->Handle();
  channel.mode = mode;
  channel.used = 0;
  if (mode == ChannelMode::kOutput) detail::RegisterOutput(channel);
}

// A write statement on a channel that cannot take it fails with 105; false then.
bool ReadyForText(const TextChannel& channel) {
  if (Silenced()) return false;
  if (channel.mode == ChannelMode::kOutput) return true;
  detail::SetPendingResult(kNotOpenForOutput);
  return false;
}

// Passes on every buffer that the text fills, leaving in `text` what is left, which fits in the
// buffer; false when a failure is pending after a pass, which drops the rest. Kept apart, so that
// the text that fits costs a call no saving of registers.
[[gnu::noinline]] bool PassOnFilled(TextChannel& channel, std::string_view& text) {
  while (!text.empty() && text.size() >= channel.buffer.size() - channel.used) {
    const std::size_t room = channel.buffer.size() - channel.used;
    std::copy_n(text.data(), room, channel.buffer.data() + channel.used);
    channel.used = static_cast<std::uint8_t>(channel.buffer.size());
    text.remove_prefix(room);
    PassOn(channel);
    if (Silenced()) return false;
  }
  return true;
}

}  // namespace

TextChannel::~TextChannel() { detail::UnregisterOutput(*this); }

void Bind(TextChannel& channel, std::string_view name) { Rebind(channel, name, nullptr); }

void BindTo(TextChannel& channel, ChannelOpener& opener) { Rebind(channel, "", &opener); }

void OpenRead(TextChannel& channel) { Open(channel, ChannelMode::kInput); }

void OpenWrite(TextChannel& channel) { Open(channel, ChannelMode::kOutput); }

void Close(TextChannel& channel) {
  if (channel.mode == ChannelMode::kClosed) {
    detail::SetPendingResult(kFileNotOpen);
    return;
  }
  Release(channel);
}

void PutText(TextChannel& channel, std::string_view text) {
  if (!ReadyForText(channel)) return;
  // Most text fits in the room that the buffer has left, and is copied in one piece.
  const bool fills = !text.empty() && text.size() >= channel.buffer.size() - channel.used;
  if (fills && !PassOnFilled(channel, text)) return;
  std::copy_n(text.data(), text.size(), channel.buffer.data() + channel.used);
  channel.used = static_cast<std::uint8_t>(channel.used + text.size());
}

void EndStatement(TextChannel& channel) {
  if (!ReadyForText(channel)) return;
  if (channel.driver->IsDevice()) PassOn(channel);
}

void Flush(TextChannel& channel) {
  if (Silenced() || channel.mode != ChannelMode::kOutput) return;
  PassOn(channel);
}

void FlushAll() {
  for (TextChannel* channel = detail::FirstOutput(); channel != nullptr;) {
    TextChannel* next = channel->nextOutput;
    Flush(*channel);
    channel = next;
  }
}

}  // namespace rt
