#include "platform/runtime/output_registry.h"

namespace rt::detail {
namespace {

TextChannel* first = nullptr;

// The link that points at the channel, or the list's end when it is not in the list.
TextChannel** LinkTo(const TextChannel& channel) {
  TextChannel** link = &first;
  while (*link != nullptr && *link != &channel) link = &(*link)->nextOutput;
  return link;
}

}  // namespace

void RegisterOutput(TextChannel& channel) {
  TextChannel** link = LinkTo(channel);
  if (*link == &channel) return;
  channel.nextOutput = nullptr;
  *link = &channel;
}

void UnregisterOutput(TextChannel& channel) {
  TextChannel** link = LinkTo(channel);
  if (*link != &channel) return;
  *link = channel.nextOutput;
  channel.nextOutput = nullptr;
}

TextChannel* FirstOutput() { return first; }

}  // namespace rt::detail
