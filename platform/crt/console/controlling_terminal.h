#pragma once
// The console as the program runs it: on the process's controlling terminal, with the run-time
// library's ends as its callbacks, and the program ended where a wait cannot go on.
#include "platform/crt/console/console.h"

namespace crt::console {

// Opens the console on /dev/tty, with the environment as the platform read it. Without a controlling terminal, or with
// a screen or colour setting that it cannot read, it writes a one-line message to standard error and ends the process
// with exit code 1, before the terminal is touched.
void OpenOnControllingTerminal(Console& console, const host::HostEnvironment& environment);

// A wait that ends for want of a terminal ends the program: as a hang-up does where the terminal
// hung up; where the watch itself failed, with exit code 1 and a line on standard error that names
// the error, once the terminal is restored. One that the request to end cut short ends it.
// Returns after a byte or a timeout.
void EndUnlessWaitWentOn(WaitOutcome outcome);

}  // namespace crt::console
