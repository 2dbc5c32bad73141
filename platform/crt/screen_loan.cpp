/*
 * Ties the hand-over of the interrupt keys to an object's lifetime, with the other calls passed
 * straight to the facility's console.
 */
#include "platform/crt/screen_loan.h"

#include "platform/crt/console/console.h"
#include "platform/crt/facility_console.h"
#include "platform/runtime/text_channel.h"

namespace crt {

ScreenLoan::ScreenLoan() {
  // Text still buffered in a channel would miss the update below.
  rt::FlushAll();
  FacilityConsole().Update();
  FacilityConsole().LendInterruptKeys();
}

ScreenLoan::~ScreenLoan() {
  FacilityConsole().ReclaimInterruptKeys();
  FacilityConsole().Update();
}

int ScreenLoan::KeyboardFd() const { return FacilityConsole().InputFd(); }

std::string ScreenLoan::TakeTypedAhead() { return FacilityConsole().TakeAllInput(); }

void ScreenLoan::Update() { FacilityConsole().Update(); }

}  // namespace crt
