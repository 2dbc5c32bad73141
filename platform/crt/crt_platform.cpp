#include "platform/crt/crt_platform.h"

#include "platform/crt/console/console.h"
#include "platform/crt/console/terminal_signals.h"
#include "platform/crt/facility_console.h"
#include "platform/crt/keyboard/keyboard.h"
#include "platform/crt/screen/screen_channels.h"
#include "platform/crt/speaker/speaker.h"

namespace crt {
namespace {

// Every way out silences a speaker that the console drives and gives the terminal back.
void RestoreFacility() {
  speaker::Restore();
  console::signals::RestoreForExit();
}

void FinalUpdate(void* user) { static_cast<console::Console*>(user)->FinalUpdate(); }

// The video service: the screen brought to the terminal.
void UpdateTerminal() { FacilityConsole().Update(); }

template <class Function>
const void* EntryOf(Function* function) {
  return reinterpret_cast<const void*>(function);
}

}  // namespace

void AddHostHooks(rt::HostHooks& hooks) {
  hooks.restore = RestoreFacility;
  hooks.finalUpdate = FinalUpdate;
  hooks.user = &FacilityConsole();
  hooks.consoleDevice = &ConsoleDeviceOpener();
}

const void* KeyboardServiceEntry() { return EntryOf(&keyboard::ReadKey); }
const void* VideoServiceEntry() { return EntryOf(&UpdateTerminal); }

}  // namespace crt
