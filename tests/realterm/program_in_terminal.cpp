#include "tests/realterm/program_in_terminal.h"

#include <fstream>
#include <sstream>

namespace realterm {
namespace {

// Runs the program "$1" until the file "$2/last" exists, its exit codes one a line to
// "$2/exits". The keyboard's interrupt and quit signals reach the whole foreground group: the
// loop catches them (the program, started anew, takes them as it would from a shell).
//
// Redirected: the standard output goes through a pipe to cat and into "$2/output"; cat, started
// in the background, ignores the signals. An exit code is written once cat has written all.
constexpr const char* kRedirectedRunner =
    "trap : INT QUIT; mkfifo \"$2/pipe\" || exit 1; while :; do"
    " cat < \"$2/pipe\" >> \"$2/output\" &"
    " \"$1\" > \"$2/pipe\"; code=$?; wait; echo $code >> \"$2/exits\";"
    " [ -e \"$2/last\" ] && exit 0;"
    " done";
// Terminal: under terminal_tap, "$3", which writes "$2/screen" and "$2/modes".
constexpr const char* kTerminalRunner =
    "trap : INT QUIT; while :; do"
    " \"$3\" \"$2\" \"$1\"; echo $? >> \"$2/exits\";"
    " [ -e \"$2/last\" ] && exit 0;"
    " done";

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

Environment TerminalEnvironment(const std::filesystem::path& workDirectory) {
  return With(With(CleanEnvironment(), "LC_ALL", "C.UTF-8"), "XDG_CONFIG_HOME", (workDirectory / "config").string());
}

ProgramInTerminal::ProgramInTerminal(const VirtualDisplay& display, Emulator emulator,
                                     const std::filesystem::path& program, StandardOutput output,
                                     const Environment& environment, const std::filesystem::path& workDirectory)
    : directory_(workDirectory), output_(output) {
  const bool redirected = output == StandardOutput::kRedirected;
  window_.emplace(display, emulator,
                  Arguments{"/bin/sh", "-c", redirected ? kRedirectedRunner : kTerminalRunner, "sh", program.string(),
                            directory_.string(), TERMINAL_TAP_PATH},
                  environment, directory_ / "terminal.log");
}

std::string ProgramInTerminal::Output() const {
  return Contents(directory_ / (output_ == StandardOutput::kRedirected ? "output" : "screen"));
}

std::vector<int> ProgramInTerminal::Exits() const {
  std::istringstream lines(Contents(directory_ / "exits"));
  std::vector<int> out;
  for (int code = 0; lines >> code;) out.push_back(code);
  return out;
}

std::vector<std::string> ProgramInTerminal::Modes() const {
  std::istringstream lines(Contents(directory_ / "modes"));
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  return out;
}

bool ProgramInTerminal::StoppedAt(const std::string& stop) const {
  return std::filesystem::exists(directory_ / (stop + ".held"));
}

void ProgramInTerminal::GoOn(const std::string& stop) { std::ofstream(directory_ / (stop + ".go")); }

void ProgramInTerminal::LastRun() { std::ofstream(directory_ / "last"); }

}  // namespace realterm
