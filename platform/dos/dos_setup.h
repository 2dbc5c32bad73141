#pragma once
// The operating-system facility's start-up.
#include "platform/host/host_environment.h"

namespace dos {

// Takes the drive map (KALVINOR_DRIVES) and where the machine's state is kept (KALVINOR_STATE,
// else under XDG_RUNTIME_DIR or HOME) from the environment as the platform read it. A drive map
// with an entry that it cannot read stops the program with a one-line message and exit code 1,
// before the terminal is touched.
void InitDos(const host::HostEnvironment& environment);

}  // namespace dos
