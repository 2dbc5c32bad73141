#include "platform/runtime/exit_signals.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>

#include "platform/runtime/runtime.h"

namespace rt {
namespace {

constexpr int kInterruptExitCode = 255;

// Ends by the signal itself: termination requests, a reader that went away, and crashes (the
// handler runs on a stack of its own, so that a stack overflow still restores the terminal).
constexpr std::array kSignalsEndingBySignal = {SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGSEGV,
                                               SIGBUS,  SIGFPE, SIGILL,  SIGABRT};
constexpr std::size_t kSignalStackSize = 64 * 1024;

std::atomic<RestoreHook> restoreHook{nullptr};
std::atomic<bool> restored{false};
static_assert(std::atomic<RestoreHook>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "signal handlers may only touch lock-free atomics");

alignas(16) std::array<char, kSignalStackSize> signalStack;

void OnInterrupt(int) {
  detail::RestoreOnce();
  _exit(kInterruptExitCode);
}

void OnEndingSignal(int number) {
  detail::RestoreOnce();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(number, &fallback, nullptr);
  // The signal is blocked while its handler runs: raise it, then let it through.
  raise(number);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  _exit(128 + number);
}

// A sanitizer may have given the process a signal stack already; it is kept then.
void EnsureSignalStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t own{};
  own.ss_sp = signalStack.data();
  own.ss_size = signalStack.size();
  sigaltstack(&own, nullptr);
}

// A signal that the parent has set to be ignored (nohup, a background job) stays ignored.
void Handle(int number, void (*handler)(int)) {
  struct sigaction inherited {};
  if (sigaction(number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_ONSTACK;
  sigfillset(&action.sa_mask);  // one way out at a time
  sigaction(number, &action, nullptr);
}

}  // namespace

void SetRestoreHook(RestoreHook hook) { restoreHook.store(hook); }

namespace detail {

void RestoreOnce() {
  if (restored.exchange(true)) return;
  if (RestoreHook hook = restoreHook.load()) hook();
}

void InstallExitSignals() {
  EnsureSignalStack();
  Handle(SIGINT, OnInterrupt);
  for (const int number : kSignalsEndingBySignal) Handle(number, OnEndingSignal);
}

}  // namespace detail
}  // namespace rt
