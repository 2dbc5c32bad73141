#pragma once
// Host programs that the real-terminal tests drive (the X server, terminal emulators, xdotool,
// ImageMagick): each runs in a process group of its own, so that ending it ends what it started.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "harness/timeouts.h"

namespace realterm {

using Arguments = std::vector<std::string>;    // argv, the program's name first
using Environment = std::vector<std::string>;  // NAME=value

// This process's environment without the program's settings (KALVINOR_*) and without what would
// tell a program about a terminal or a display other than the one it is given.
Environment CleanEnvironment();
// `base` with the variable set to `value`, in place of any earlier value.
Environment With(Environment base, const std::string& name, const std::string& value);

class Child {
 public:
  // Starts the program, found along PATH, with standard input from /dev/null and standard output
  // and error appended to `log`; `extraFd`, when not -1, is passed on as descriptor 3. Throws
  // std::runtime_error when it cannot start.
  Child(const Arguments& arguments, const Environment& environment, const std::filesystem::path& log, int extraFd = -1);
  // Ends the program's whole process group and reaps the program.
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

struct CommandResult {
  bool finished = false;  // false: it was still running at the timeout, and was ended
  int exitCode = -1;
  std::string output;  // its standard output
};

// Runs a program to its end, at most `timeout`, and collects its standard output.
CommandResult Run(const Arguments& arguments, const Environment& environment, harness::Duration timeout);

// Asks `condition` every few milliseconds until it holds; false when it still fails at the
// timeout.
bool WaitUntil(const std::function<bool()>& condition, harness::Duration timeout);

}  // namespace realterm
