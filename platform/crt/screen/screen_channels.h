#pragma once
// The openers of the facility's channels. Both writers act on the screen model at the shared
// cursor and pass every piece of text to the terminal-update hook.
#include "platform/runtime/text_channel.h"

namespace crt {

// StdIn and StdOut bound to the facility: reading opens the keyboard reader, which is never read
// from; writing opens the screen writer, which writes inside the window in textAttr.
rt::ChannelOpener& ScreenChannelOpener();

// The console device that "CON" names: it writes over the whole screen and keeps each cell's
// attribute, and every open gets a handle of its own.
rt::ChannelOpener& ConsoleDeviceOpener();

}  // namespace crt
