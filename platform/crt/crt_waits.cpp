// The facility's waits and sounds: each brings the terminal up to date before it waits.
#include <cstdint>

#include "platform/crt/console/console.h"
#include "platform/crt/console/controlling_terminal.h"
#include "platform/crt/crt.h"
#include "platform/crt/crt_platform.h"
#include "platform/crt/facility_console.h"
#include "platform/crt/keyboard/keyboard.h"
#include "platform/crt/speaker/speaker.h"

namespace crt {
namespace {

bool pausesSkipped = false;

}  // namespace

void Pause(std::uint16_t milliseconds) {
  console::Console& console = FacilityConsole();
  console.Update();
  if (!pausesSkipped) console::EndUnlessWaitWentOn(console.Sleep(milliseconds));
}

void SkipPauses(bool skip) { pausesSkipped = skip; }

// An extended key's scan code is read without an update first, so that what the program wrote
// for its first code goes out in one write with what it writes for the second.
char ReadKeyChar() {
  if (!keyboard::KeyWaiting(Facility().keyboard())) FacilityConsole().Update();
  // The screen is up: a good moment to make the speaker ready, since a key is awaited.
  speaker::Prepare();
  return keyboard::ReadKey(Facility().keyboard());
}

void StartTone(std::uint16_t hz) {
  FacilityConsole().Update();
  speaker::StartTone(hz);
}

void StopTone() { speaker::StopTone(); }

}  // namespace crt
