/*
 * Ties a console to the process's terminal and to the run-time library's ways of ending: opening
 * hands over the descriptor and the end hooks, and each wait's outcome is then turned into going
 * on or ending.
 */
#include "platform/crt/console/controlling_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/host/unique_fd.h"
#include "platform/runtime/runtime.h"

namespace crt::console {
namespace {

constexpr char kTerminalPath[] = "/dev/tty";

}  // namespace

void OpenOnControllingTerminal(Console& console, const host::HostEnvironment& environment) {
  // Its own open file description: not blocking there leaves the shell's descriptors as they are.
  host::UniqueFd terminal(open(kTerminalPath, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!terminal.valid())
    rt::FailSaying(std::string("no terminal to run on: ") + kTerminalPath + ": " + std::strerror(errno));
  ConsoleCallbacks callbacks;
  callbacks.endRequestFd = rt::EndRequestFd();
  // The lambdas capture nothing, so they convert to the plain function pointers that
  // ConsoleCallbacks holds, and user stays null.
  callbacks.endIfRequested = [](void*) { rt::EndIfRequested(); };
  callbacks.hungUp = [](void*) { rt::RequestEnd(SIGHUP); };
  if (const auto error = console.Open(std::move(terminal), kTerminalPath, environment, callbacks))
    rt::FailSaying(*error);
}

void EndUnlessWaitWentOn(WaitOutcome outcome) {
  switch (outcome.end) {
    case WaitEnd::kReady:
    case WaitEnd::kTimedOut:
      return;
    case WaitEnd::kHungUp:
      rt::RequestEnd(SIGHUP);
      break;
    case WaitEnd::kFailed:
      rt::FailSaying(std::string("the terminal can no longer be watched: ") + std::strerror(outcome.error));
    case WaitEnd::kInterrupted:
      break;
  }
  // Reached after a hang-up, whose request was made just above, and after an interrupted wait,
  // whose request came from elsewhere.
  rt::EndIfRequested();
}

}  // namespace crt::console
