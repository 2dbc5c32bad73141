// A tiny program on the console alone, for the tests of the terminal's lifecycle: it draws a
// known screen, then answers keys: q ends it normally, b rings the bell between two texts, s
// sleeps 300 ms, h puts the cursor in the last column, r hands the terminal over for 500 ms and
// takes it back, f leaves the waits too few descriptors to watch the terminal with; any other key
// is shown on the second row.
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string_view>

#include "platform/crt/console/console.h"
#include "platform/crt/console/controlling_terminal.h"
#include "platform/crt/console/terminal_signals.h"
#include "platform/host/host_environment.h"
#include "platform/runtime/host_hooks.h"
#include "platform/runtime/runtime.h"

namespace {

using crt::Cell;
using crt::ScreenGrid;
namespace console = crt::console;

void Text(ScreenGrid& grid, int column, int row, std::string_view text, std::uint8_t attr) {
  for (const char ch : text) {
    if (column >= grid.columns()) return;
    grid.Set(column++, row, Cell{static_cast<std::uint8_t>(ch), attr});
  }
}

// While the keys are lent, the driver reads them from the terminal itself, as a child would.
bool lent = false;

char NextKey(console::Console& console) {
  char key = 0;
  if (lent) {
    console.Update();
    pollfd readable{console.InputFd(), POLLIN, 0};
    while (read(console.InputFd(), &key, 1) != 1) poll(&readable, 1, -1);
    return key;
  }
  const console::WaitOutcome outcome = console.WaitForInput(-1);
  console::EndUnlessWaitWentOn(outcome);
  if (outcome.end != console::WaitEnd::kReady) rt::Halt(3);
  return static_cast<char>(*console.TakeInput());
}

}  // namespace

int main() {
  rt::InitRuntime();
  static console::Console console;
  rt::HostHooks hooks;
  hooks.restore = console::signals::RestoreForExit;
  hooks.finalUpdate = [](void* user) { static_cast<console::Console*>(user)->FinalUpdate(); };
  hooks.user = &console;
  rt::SetHostHooks(hooks);
  console::OpenOnControllingTerminal(console, host::ReadHostEnvironment());
  const console::Size size = console.StartupSize();
  ScreenGrid grid(size.columns, size.rows);
  console.Attach(grid);
  Text(grid, 0, 0, "ready", 0x1E);
  // A mark in the last column, which must never wrap onto the next row.
  grid.Set(size.columns - 1, 0, Cell{'#', 0x4F});
  grid.cursorColumn = 0;
  grid.cursorRow = 2;
  for (;;) {
    const char key = NextKey(console);
    switch (key) {
      case 'q':
        rt::Halt(0);
      case 'b':
        Text(grid, 0, 1, "before", 0x07);
        console.Bell();
        Text(grid, 0, 1, "after ", 0x07);
        break;
      case 'f': {
        const rlimit tight{2, 2};
        setrlimit(RLIMIT_NOFILE, &tight);
        console::EndUnlessWaitWentOn(console.Sleep(300));
        break;
      }
      case 's':
        console::EndUnlessWaitWentOn(console.Sleep(300));
        Text(grid, 0, 1, "slept ", 0x07);
        break;
      case 'h':  // the cursor beyond the terminal's edge, where it is hidden
        grid.cursorColumn = size.columns - 1;
        break;
      case 'l':  // the interrupt keys lent to a child program
        console.LendInterruptKeys();
        lent = true;
        Text(grid, 0, 1, "lent  ", 0x07);
        break;
      case 'L':
        console.ReclaimInterruptKeys();
        lent = false;
        Text(grid, 0, 1, "back  ", 0x07);
        break;
      default:
        Text(grid, 0, 1, "key ", 0x07);
        grid.Set(4, 1, Cell{static_cast<std::uint8_t>(key), 0x07});
    }
  }
}
