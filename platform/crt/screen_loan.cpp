#include "platform/crt/screen_loan.h"

#include "platform/crt/console/console.h"
#include "platform/runtime/text_channel.h"

namespace crt {

ScreenLoan::ScreenLoan() {
  rt::FlushAll();
  console::Update();
  console::LendInterruptKeys();
}

ScreenLoan::~ScreenLoan() {
  console::ReclaimInterruptKeys();
  console::Update();
}

int ScreenLoan::KeyboardFd() const { return console::InputFd(); }

std::string ScreenLoan::TakeTypedAhead() { return console::TakeAllInput(); }

void ScreenLoan::Update() { console::Update(); }

}  // namespace crt
