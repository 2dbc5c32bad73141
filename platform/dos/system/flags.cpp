// The machine's Ctrl-Break checking and verify flags, which outlive the program as the old
// system's own flags do.
#include "platform/dos/dos.h"
#include "platform/dos/system/machine_state.h"

namespace dos {

bool GetBreakChecking() { return system::LoadMachineState().breakChecking; }

void SetBreakChecking(bool on) {
  system::UpdateMachineState([on](system::MachineState& state) { state.breakChecking = on; });
}

bool GetVerifyChecking() { return system::LoadMachineState().verifyChecking; }

void SetVerifyChecking(bool on) {
  system::UpdateMachineState([on](system::MachineState& state) { state.verifyChecking = on; });
}

}  // namespace dos
