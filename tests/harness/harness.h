#pragma once
// Everything that an end-to-end test needs: start a program in a pseudo-terminal, type at it,
// wait for it, and read the screen back cell by cell in the PC's terms.
#include "harness/cp437.h"
#include "harness/keys.h"
#include "harness/pc_colours.h"
#include "harness/screen.h"
#include "harness/session.h"
#include "harness/timeouts.h"

namespace harness {

#ifdef KALVINOR_PROGRAM_PATH
// Options that start the program under test, on an 80×25 terminal.
inline Options ProgramOptions() {
  Options options;
  options.program = KALVINOR_PROGRAM_PATH;
  return options;
}
#endif

}  // namespace harness
