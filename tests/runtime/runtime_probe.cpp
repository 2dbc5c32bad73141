// A small program on the run-time library for the tests of its ends: the first argument names
// the way out. Descriptor 3, when open, receives "F" when the final update runs and "R" when the
// restore runs, so that the test sees which ran and in what order.
#include <signal.h>
#include <unistd.h>

#include <string_view>

#include "platform/runtime/checks.h"
#include "platform/runtime/host_hooks.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/write.h"

namespace {

constexpr int kMarkerHandle = 3;

void Mark(char marker) { (void)!write(kMarkerHandle, &marker, 1); }
// The final update marks F only when it is handed the session that start-up gave.
int session = 0;
void FinalUpdate(void* user) { Mark(user == &session ? 'F' : 'f'); }
void Restore() { Mark('R'); }

// Volatile so that the checks run on values the compiler cannot fold.
volatile std::int16_t largest = 32767;
volatile std::int16_t smallest = -32768;
volatile std::int32_t number = 256;
// Every result is kept, so that no check becomes a tail call that would name another place.
volatile std::int32_t result = 0;

// Text held in StdOut's buffer (a disk file's), then the signal, then what a wait does.
void HeldThenSignal(int signal) {
  rt::Write(rt::StdOut, "held");
  raise(signal);
  rt::EndIfRequested();
}

// A signal that asks for the end, and then no wait for longer than the grace period.
void SignalThenNoWait() {
  raise(SIGTERM);
  sleep(5);
}

// A signal that makes a write fail does not end the program.
void SignalThenHalt(int signal) {
  raise(signal);
  rt::Halt(4);
}

// Two call sites of the same check, each in a function of its own, so their places differ.
[[gnu::noinline]] void OverflowingSum() { result = rt::Add16(largest, 1); }
[[gnu::noinline]] void OtherOverflowingSum() { result = rt::Add16(smallest, -1); }

struct Way {
  const char* name;
  void (*run)();
};

const Way kWays[] = {
    {"add16", OverflowingSum},
    {"add16-elsewhere", OtherOverflowingSum},
    {"sub16", [] { result = rt::Sub16(smallest, 1); }},
    {"mul16", [] { result = rt::Mul16(largest, 2); }},
    {"mulu16", [] { result = rt::MulU16(256, 256); }},
    {"tobyte", [] { result = rt::ToByte(number); }},
    {"tobyte-negative", [] { result = rt::ToByte(-number); }},
    {"toint16", [] { result = rt::ToInt16(number * 128); }},
    {"halt",
     [] {
       rt::WriteLn(rt::StdOut, "line");
       rt::Write(rt::StdOut, "held");
       rt::Halt(3);
     }},
    {"sigint", [] { HeldThenSignal(SIGINT); }},
    {"sigterm", [] { HeldThenSignal(SIGTERM); }},
    {"sighup", [] { HeldThenSignal(SIGHUP); }},
    {"sigquit", [] { HeldThenSignal(SIGQUIT); }},
    {"sigusr1", [] { HeldThenSignal(SIGUSR1); }},
    {"sigalrm", [] { HeldThenSignal(SIGALRM); }},
    {"sigrtmin", [] { HeldThenSignal(SIGRTMIN); }},
    {"sigsegv", [] { HeldThenSignal(SIGSEGV); }},
    {"sigabrt", [] { HeldThenSignal(SIGABRT); }},
    {"sigterm-no-wait", SignalThenNoWait},
    {"sigpipe", [] { SignalThenHalt(SIGPIPE); }},
    {"sigxfsz", [] { SignalThenHalt(SIGXFSZ); }},
};

}  // namespace

int main(int argc, char** argv) {
  rt::InitRuntime();
  rt::HostHooks hooks;
  hooks.restore = Restore;
  hooks.finalUpdate = FinalUpdate;
  hooks.user = &session;
  rt::SetHostHooks(hooks);
  const std::string_view wanted = argc > 1 ? argv[1] : "";
  for (const Way& way : kWays) {
    if (wanted == way.name) way.run();
  }
  return 99;  // no way out was taken
}
