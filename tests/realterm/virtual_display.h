#pragma once
// An X server of the test's own with no window manager: Xvfb on the first free display number,
// with a keyboard that has a key for every key that the tests press (display_keymap.xkb).
#include <filesystem>
#include <memory>
#include <string>

#include "tests/realterm/host_process.h"

namespace realterm {

class VirtualDisplay {
 public:
  // Starts the server, waits until it takes connections and gives it the keyboard; throws
  // std::runtime_error, with the messages of the server or of xkbcomp, when it does not. `log`
  // receives what the server writes.
  explicit VirtualDisplay(const std::filesystem::path& log);

  const std::string& Name() const { return name_; }  // such as ":12"
  // `base` with DISPLAY set to this display.
  Environment On(Environment base) const { return With(std::move(base), "DISPLAY", name_); }

 private:
  std::unique_ptr<Child> server_;
  std::string name_;
};

}  // namespace realterm
