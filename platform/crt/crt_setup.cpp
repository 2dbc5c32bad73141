// The facility's set-up: the console opened on the controlling terminal, the screen from it, and
// the channels bound to it. The model itself runs without a terminal: only the facility's front
// reaches the console.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/crt/console/console.h"
#include "platform/crt/console/controlling_terminal.h"
#include "platform/crt/crt.h"
#include "platform/crt/facility_console.h"
#include "platform/crt/screen/screen_channels.h"
#include "platform/crt/screen/screen_model.h"
#include "platform/crt/speaker/speaker.h"
#include "platform/machine/machine.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/text_channel.h"

namespace crt {

namespace {

FacilitySession session;

void Bell(void* console) { static_cast<console::Console*>(console)->Bell(); }
void UpdateIfDue(void* console) { static_cast<console::Console*>(console)->UpdateIfDue(); }

}  // namespace

FacilitySession& Facility() { return session; }

void InitCrt(const host::HostEnvironment& environment) {
  console::Console& console = FacilityConsole();
  // The speaker setting is checked before the terminal is touched, as the console checks its own.
  if (const std::optional<std::string> error = speaker::Configure(environment)) rt::FailSaying(*error);
  console::OpenOnControllingTerminal(console, environment);
  speaker::UseConsole(console.InputFd());
  const console::Size size = console.StartupSize();
  SetUpScreen(size.columns, size.rows, console.HasColor());
  ScreenGrid& grid = Screen();
  console.Attach(grid);
  SetOutputHooks(OutputHooks{{Bell, &console}, {UpdateIfDue, &console}});
  // The model keeps each side within the screen's limits, so the last row's number fits its byte.
  machine::SetBiosScreenSize(static_cast<std::uint16_t>(grid.columns()), static_cast<std::uint8_t>(grid.rows() - 1));

  BindToScreen(rt::StdIn);
  rt::OpenRead(rt::StdIn);
  BindToScreen(rt::StdOut);
  rt::OpenWrite(rt::StdOut);
}

void BindToScreen(rt::TextChannel& channel) { rt::BindTo(channel, ScreenChannelOpener()); }

}  // namespace crt
