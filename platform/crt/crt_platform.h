#pragma once
// What the facility offers the rest of the platform rather than the program: its part of the
// run-time library's hooks, the entries of the BIOS services that it provides, and pauses that do
// not wait.
#include "platform/runtime/host_hooks.h"

namespace crt {

// Fills in the terminal's restore, the final update and the console device "CON"; start-up gives
// the hooks to the run-time library before InitCrt.
void AddHostHooks(rt::HostHooks& hooks);

// The routines behind the keyboard service (a key read) and the video service (the screen brought
// to the terminal), as the interrupt table shows them.
const void* KeyboardServiceEntry();
const void* VideoServiceEntry();

// With true, Pause brings the terminal up to date and returns at once: for programs that run the
// facility's screen without a terminal and have no time to wait (its unit tests).
void SkipPauses(bool skip);

}  // namespace crt
