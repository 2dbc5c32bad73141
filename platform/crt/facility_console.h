#pragma once
// The facility's one terminal session. Start-up (InitCrt) opens it; the facility's calls hand it
// to the keyboard and the screen loan, and the run-time library's final update carries it as its
// user pointer.
#include "platform/crt/console/console.h"

namespace crt {

console::Console& FacilityConsole();

}  // namespace crt
