#pragma once
// The run-time library's start-up, its ends and the run-time stop.
#include <cstdint>

namespace rt {

// Binds StdIn and StdOut to the standard handles and opens them, and takes over Ctrl-C,
// termination and crash signals so that every way out restores the terminal.
void InitRuntime();

// The normal end: writes out every channel open for writing, closes StdIn and StdOut (a disk file
// writes out what it still holds), runs the final update, restores what the library and the
// facilities took over and ends the process with the code.
[[noreturn]] void Halt(int code);

// The run-time stop: ends as Halt does (channels written out and closed, the final update, the
// restore), then writes "Runtime error NNN at SSSS:OOOO." and a line end to standard output and
// ends with the error number as exit code. The place is the address of the failed check relative
// to the start of the program image.
[[noreturn]] void RunError(int code, const void* place);

// An address relative to the start of the program image, as 32 bits: the high half is shown as
// the segment, the low half as the offset. The same for one build.
std::uint32_t ImageOffset(const void* address);

// The text-screen facility's terminal restore. It runs once on every way out, signals included,
// so it must be async-signal-safe and idempotent. Ctrl-C (SIGINT) restores and ends with 255;
// SIGTERM, SIGHUP, SIGPIPE, SIGQUIT and the crash signals restore and end by the same signal.
using RestoreHook = void (*)();
void SetRestoreHook(RestoreHook hook);

// The text-screen facility's last update of the terminal, before the restore. Run only by Halt
// and RunError, never from a signal handler, so it need not be async-signal-safe.
using FinalUpdateHook = void (*)();
void SetFinalUpdateHook(FinalUpdateHook hook);

}  // namespace rt
