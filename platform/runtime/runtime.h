#pragma once
// The run-time library's start-up, its ends and the run-time stop.
#include <cstdint>
#include <string_view>

namespace rt {

// Opens standard handles that the parent left closed on /dev/null, so that no descriptor of the
// program lands on them; binds StdIn and StdOut to the standard handles and opens them, and takes
// over every catchable fatal signal so that every way out restores the terminal.
void InitRuntime();

// The normal end: writes out every channel open for writing, closes StdIn and StdOut (a disk file
// writes out what it still holds), runs the final update, restores what the library and the
// facilities took over and ends the process with the code.
[[noreturn]] void Halt(int code);

// Ends as Halt does, then writes the line and a line end to standard error, on the terminal as the
// shell has it again: for a failure of the program's own that no old-system code describes.
[[noreturn]] void HaltSaying(int code, std::string_view line);
// HaltSaying with exit code 1 and the line "kalvinor: MESSAGE": for what stops the program before
// it can run (no terminal, a setting that cannot be read) or while it runs (a terminal that can no
// longer be watched).
[[noreturn]] void FailSaying(std::string_view message);

// The run-time stop: ends as Halt does (channels written out and closed, the final update, the
// restore), writing "Runtime error NNN at SSSS:OOOO." and a line end as the direct console output
// does: at the cursor through the console device when standard output is the console as
// inherited, else to standard output. Ends with the error number as exit code. The place is the
// address of the failed check relative to the start of the program image.
[[noreturn]] void RunError(int code, const void* place);

// An address relative to the start of the program image, as 32 bits: the high half is shown as
// the segment, the low half as the offset. The same for one build.
std::uint32_t ImageOffset(const void* address);

// Ctrl-C (SIGINT), SIGTERM, SIGHUP, SIGQUIT and the other signals that end a program only ask for
// the end: a handler cannot write out the channels. The program's waits watch EndRequestFd and
// call EndIfRequested, which ends as Halt does and then with 255 after Ctrl-C, else by the same
// signal. A program that has not ended a second after the request, or a second request, ends from
// the handler, with the terminal restored. RequestEnd asks as such a signal would, once: a later
// request changes nothing. Async-signal-safe.
void RequestEnd(int signal);
// Readable once an end has been asked for.
int EndRequestFd();

// What the program could not do as it was set up to and went on without, said once on every way
// out, signals included: "kalvinor: MESSAGE" and a line end on standard error, after the terminal
// has been restored, where it is read. Only the first notice is kept, cut to a line of 255 bytes.
void NoticeAtEnd(std::string_view message);

// Returns at once unless an end has been asked for; never during an end already under way.
void EndIfRequested();

}  // namespace rt
