#pragma once
// The channels that are open for writing, in the order they were opened, so that all of them can
// be written out before another program takes over the handles. Linked through the channels
// themselves: nothing to allocate, and nothing to destroy at exit.
#include "platform/runtime/text_channel.h"

namespace rt::detail {

void RegisterOutput(TextChannel& channel);
// Harmless for a channel that is not registered.
void UnregisterOutput(TextChannel& channel);
TextChannel* FirstOutput();

}  // namespace rt::detail
