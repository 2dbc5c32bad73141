#include "tests/realterm/program_in_terminal.h"

#include <fstream>
#include <sstream>

namespace realterm {
namespace {

// Runs "$1" until the file "$2/last" exists; its standard output goes through a pipe to cat and
// into "$2/output", its exit codes, one a line, to "$2/exits". The keyboard's interrupt and quit
// signals reach the whole foreground group: the loop catches them (the program, started anew,
// takes them as it would from a shell), and cat, started in the background, ignores them.
constexpr const char* kRunner =
    "trap : INT QUIT; mkfifo \"$2/pipe\" || exit 1; while :; do"
    " cat < \"$2/pipe\" >> \"$2/output\" &"
    " \"$1\" > \"$2/pipe\"; echo $? >> \"$2/exits\"; wait;"
    " [ -e \"$2/last\" ] && exit 0;"
    " done";

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ProgramInTerminal::ProgramInTerminal(const VirtualDisplay& display, Emulator emulator,
                                     const std::filesystem::path& program,
                                     const Environment& environment,
                                     const std::filesystem::path& workDirectory)
    : directory_(workDirectory) {
  window_.emplace(display, emulator,
                  Arguments{"/bin/sh", "-c", kRunner, "sh", program.string(), directory_.string()},
                  environment, directory_ / "terminal.log");
}

Environment TerminalEnvironment(const std::filesystem::path& workDirectory) {
  return With(With(CleanEnvironment(), "LC_ALL", "C.UTF-8"), "XDG_CONFIG_HOME",
              (workDirectory / "config").string());
}

std::string ProgramInTerminal::Output() const { return Contents(directory_ / "output"); }

std::vector<int> ProgramInTerminal::Exits() const {
  std::istringstream lines(Contents(directory_ / "exits"));
  std::vector<int> out;
  for (int code = 0; lines >> code;) out.push_back(code);
  return out;
}

void ProgramInTerminal::LastRun() { std::ofstream(directory_ / "last"); }

}  // namespace realterm
