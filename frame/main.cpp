// Start-up: the platform sets itself up, then the program opens the console, reads the screen
// size and the redirections, and runs the main menu.
#include "frame/core/program.h"
#include "frame/menus.h"
#include "frame/platform_start.h"
#include "platform/machine/machine.h"
#include "platform/runtime/checks.h"
#include "platform/runtime/runtime.h"

int main() {
  StartPlatform();

  rt::Bind(ConsoleOut, "CON");
  rt::OpenWrite(ConsoleOut);

  screenWidth = rt::ToInt16(machine::PeekWord(machine::kBiosSegment, machine::kBiosColumns));
  screenHeight = rt::Add16(machine::PeekByte(machine::kBiosSegment, machine::kBiosLastRow), 1);

  inputPiping = machine::PrefixByte(machine::kPrefixHandleTable) != machine::kConsoleAsInherited;
  if (inputPiping) {
    rt::Bind(StdIn, "");
    rt::OpenRead(StdIn);
  }
  outputPiping = machine::PrefixByte(machine::kPrefixHandleTable + 1) != machine::kConsoleAsInherited;
  if (outputPiping) {
    rt::Bind(StdOut, "");
    rt::OpenWrite(StdOut);
  }

  MainMenu();
  rt::Halt(0);
}
