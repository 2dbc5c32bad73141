#pragma once
// The facility's one terminal session: the console and the key reader beside it. Start-up
// (InitCrt) opens the console; the facility's calls hand it to the screen loan, the run-time
// library's final update carries it as its user pointer and the screen model's output hooks as
// theirs.
#include <optional>

#include "platform/crt/console/console.h"
#include "platform/crt/keyboard/keyboard.h"

namespace crt {

class FacilitySession {
 public:
  console::Console& console() { return console_; }
  // The key reader of the console, made at the first key, once the console is open.
  keyboard::Keyboard& keyboard() {
    if (!keyboard_) keyboard_.emplace(console_);
    return *keyboard_;
  }

 private:
  console::Console console_;
  std::optional<keyboard::Keyboard> keyboard_;
};

FacilitySession& Facility();
// The session's console.
inline console::Console& FacilityConsole() { return Facility().console(); }

}  // namespace crt
