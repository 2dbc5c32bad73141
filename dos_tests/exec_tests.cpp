// The execution test, which runs five fixed programs, and the interrupt-vector test.
#include <cstdint>

#include "dos_tests/dos_tests.h"
#include "frame/core/key_echo.h"
#include "frame/core/program.h"
#include "platform/crt/crt.h"
#include "platform/dos/dos.h"
#include "platform/runtime/checks.h"
#include "platform/runtime/write.h"

using namespace dos;
using rt::Chr;
using rt::Width;
using rt::WriteLn;

namespace {

constexpr std::uint8_t kDoubleQuote = 34;
constexpr std::uint8_t kLineFeed = 10;

struct ExecRun {
  const char* program;
  const char* commandLine;
};

// Each program text is handed over whole, with whatever follows the name in it; only the second
// text travels as the command line.
constexpr ExecRun kRuns[] = {
    {"c:\\xxx\\xxx", ""}, {"CMD.EXE /C", "DIR *.exe"}, {"CMD.EXE /C", "COPY \\*.333"},
    {"UNKNOWN aaaa", ""}, {"xcopy", "*.333"},
};

// Program and command line are echoed with nothing between them, so the last run shows as
// \"xcopy*.333\". The outcome is taken from DosError right after the run, before another call of
// the DOS facility can replace it.
void ShowExec(const rt::String program, const rt::String commandLine) {
  WriteLn(StdOut, "---> executing \"", program, commandLine, Chr(kDoubleQuote));
  RunProgram(program, commandLine);
  WriteLn(StdOut, "  DosError=$", HexStr(DosError, 4), Chr(kLineFeed));
}

}  // namespace

void ExecutionTest() {
  crt::MoveCursor(1, 3);
  WriteLn(StdOut, "---testexec---");
  for (const ExecRun& run : kRuns) {
    ShowExec(run.program, run.commandLine);
  }
}

void InterruptTest() {
  crt::MoveCursor(1, 3);
  WriteLn(StdOut, "---test interrupt---");
  for (std::int16_t i = 8; i <= 20; ++i) {
    const std::uint32_t vector = GetInterruptVector(rt::ToByte(i));
    // The cast only changes the type to the one HexStr takes; the bits stay, so 0xF000FF53 still
    // prints as F000FF53.
    WriteLn(StdOut, Width(i, 3), ": ", HexStr(static_cast<std::int32_t>(vector), 8));
  }
}
