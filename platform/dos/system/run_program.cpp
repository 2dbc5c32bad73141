// Running a program: the name resolved as an open resolves it, the tail split into arguments, and
// the child run on a terminal of its own whose output comes onto the PC screen.
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/crt/crt.h"
#include "platform/crt/screen_loan.h"
#include "platform/dos/dos.h"
#include "platform/dos/files/host_path.h"
#include "platform/dos/files/lookup_context.h"
#include "platform/dos/system/child_console.h"
#include "platform/dos/system/child_process.h"
#include "platform/dos/system/command_tail.h"
#include "platform/dos/system/program_file.h"
#include "platform/host/host_text.h"
#include "platform/machine/machine.h"
#include "platform/machine/screen_size.h"
#include "platform/runtime/error_codes.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/text_channel.h"

namespace dos {
namespace {

constexpr std::size_t kLongestProgramName = 79;
constexpr std::size_t kLongestTail = 126;

// The screen's size as the BIOS data area gives it, so the child's terminal is as large.
void ScreenSize(int& columns, int& rows) {
  const int biosColumns = machine::PeekWord(machine::kBiosSegment, machine::kBiosColumns);
  const int biosRows = machine::PeekByte(machine::kBiosSegment, machine::kBiosLastRow) + 1;
  const bool known = biosColumns > 0 && biosRows > 1;
  columns = known ? biosColumns : machine::kDefaultColumns;
  rows = known ? biosRows : machine::kDefaultRows;
}

bool StandardOutputRedirected() {
  return machine::PrefixByte(machine::kPrefixHandleTable + 1) != machine::kConsoleAsInherited;
}

// Where the child's terminal output is written, as the old system's console driver showed it:
// StdOut while it is the screen; else a channel of its own on the screen writer, opened when the
// first text comes, so that a child that writes only to its redirected standard output leaves the
// screen alone.
class ScreenSink {
 public:
  ScreenSink(bool standardOutputRedirected, crt::ScreenLoan& screen)
      : ownChannel_(standardOutputRedirected), screen_(screen) {}
  ScreenSink(const ScreenSink&) = delete;
  ScreenSink& operator=(const ScreenSink&) = delete;
  ~ScreenSink() {
    console_.Show(decoder_.Finish());
    if (opened_) rt::Close(channel_);
  }

  // Shows a piece of the child's output; returns what the screen answers the child.
  std::string Take(std::string_view bytes) {
    std::string answer = console_.Show(decoder_.Decode(bytes));
    // The child may wait for a key after this text, so the screen shows it now.
    screen_.Update();
    return answer;
  }

 private:
  void Write(std::string_view text) {
    rt::TextChannel& target = ownChannel_ ? OwnChannel() : rt::StdOut;
    rt::PutText(target, text);
    rt::EndStatement(target);
  }

  rt::TextChannel& OwnChannel() {
    if (!opened_) {
      crt::BindToScreen(channel_);
      rt::OpenWrite(channel_);
      opened_ = true;
    }
    return channel_;
  }

  bool ownChannel_;
  crt::ScreenLoan& screen_;
  bool opened_ = false;
  rt::TextChannel channel_;
  host::cp437::HostTextDecoder decoder_;
  system::ChildConsole console_{[this](std::string_view text) { Write(text); }};
};

// The resolver's codes as a program load reports them: a drive that does not exist is a path
// that cannot be found.
int LoadErrorOf(int resolveError) { return resolveError == rt::kInvalidDrive ? rt::kPathNotFound : resolveError; }

int RunResolved(const std::string& hostPath, std::string_view tail, crt::ScreenLoan& screen) {
  const bool redirected = StandardOutputRedirected();
  ScreenSink sink(redirected, screen);
  system::ChildTerminal terminal;
  ScreenSize(terminal.columns, terminal.rows);
  terminal.keyboardFd = screen.KeyboardFd();
  terminal.typedAhead = screen.TakeTypedAhead();
  terminal.giveUpFd = rt::EndRequestFd();
  terminal.terminalGone = [] { rt::RequestEnd(SIGHUP); };
  terminal.standardOutputFd = redirected ? STDOUT_FILENO : -1;
  terminal.showOutput = [&sink](std::string_view bytes) { return sink.Take(bytes); };
  return system::RunChild(hostPath, system::SplitTail(tail), terminal);
}

int Run(std::string_view path, std::string_view tail) {
  files::Lookups& lookups = files::FacilityLookups();
  const files::ResolvedPath program = files::ResolveOldPath(lookups, path.substr(0, kLongestProgramName));
  if (program.error != 0) return LoadErrorOf(program.error);
  if (const int refused = system::CheckProgramFile(program.host); refused != 0) return refused;

  // The child may change any directory: what a search under way read no longer stands for it.
  lookups.searches.EndActive();
  // What this program wrote comes before anything of the child's, on the screen and in a file;
  // Ctrl-C and Ctrl-Z are the child's while it runs: they end or stop it, not this program.
  crt::ScreenLoan screen;
  const int result = RunResolved(program.host, tail.substr(0, kLongestTail), screen);
  // Asked to end while the child ran: the end comes now, not after the programs still to run,
  // and before the screen's loan ends.
  rt::EndIfRequested();
  return result;
}

}  // namespace

void RunProgram(std::string_view path, std::string_view tail) { DosError = static_cast<std::int16_t>(Run(path, tail)); }

}  // namespace dos
