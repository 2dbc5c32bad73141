#pragma once
// What the run-time library needs from outside itself: the terminal that the text-screen facility
// takes over, its console device, and the host files of the operating-system facility. The
// program's start-up fills the hooks in from the facilities, once, right after InitRuntime; a hook
// left empty is missing as each says.
#include <string_view>

#include "platform/runtime/text_channel.h"

namespace rt {

struct HostHooks {
  // The terminal restore. It runs once on every way out, signals included, so it must be
  // async-signal-safe and idempotent. Empty: nothing is restored.
  void (*restore)() = nullptr;
  // The last update of the terminal, before the restore, given `user`. Run only by Halt, RunError
  // and EndIfRequested, never from a signal handler, so it need not be async-signal-safe.
  void (*finalUpdate)(void* user) = nullptr;
  // The terminal session that finalUpdate brings up to date.
  void* user = nullptr;
  // The driver behind "CON". Empty: opening "CON" fails with 2.
  ChannelOpener* consoleDevice = nullptr;
  // Opens the host file that an old-system name names, to read or to write (created or
  // truncated): its descriptor, or -1 with `result` set to the old system's code. Empty: opening
  // such a name fails with 2.
  int (*openFile)(std::string_view name, ChannelMode mode, int& result) = nullptr;
};

// Replaces every hook at once.
void SetHostHooks(const HostHooks& hooks);

}  // namespace rt
