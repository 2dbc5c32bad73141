#include "platform/runtime/exit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <string_view>

#include "platform/runtime/runtime.h"

namespace rt {
namespace {

constexpr int kInterruptExitCode = 255;
// How long the program has to reach its end once asked; after that the handler ends it itself,
// with the terminal restored but what the channels hold lost.
constexpr unsigned kGraceSeconds = 1;

// Faults of the instruction that raised them: the handler cannot return to it, so it restores and
// ends at once (on a stack of its own, so that a stack overflow still restores the terminal).
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Requests from outside whose default action ends the program; the real-time signals join them.
constexpr std::array kEndRequestSignals = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,  SIGSTKFLT};
// A reader that went away and a file past its size limit: the write that met them fails.
constexpr std::array kWriteFailureSignals = {SIGPIPE, SIGXFSZ};
constexpr std::size_t kSignalStackSize = 64 * 1024;

using RestoreHook = void (*)();
std::atomic<RestoreHook> restoreHook{nullptr};
std::atomic<bool> restored{false};
std::atomic<int> requested{0};
std::array<int, 2> endPipe = {-1, -1};  // read end, write end
static_assert(std::atomic<RestoreHook>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "signal handlers may only touch lock-free atomics");

alignas(16) std::array<char, kSignalStackSize> signalStack;

// The notice that RestoreOnce writes, whole once its length is set.
constexpr std::string_view kNoticePrefix = "kalvinor: ";
constexpr std::size_t kLongestNotice = 255;
std::array<char, kNoticePrefix.size() + kLongestNotice + 1> notice{};
std::atomic<std::size_t> noticeLength{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free, "RestoreOnce runs in signal handlers");

void OnCrash(int number) {
  detail::RestoreOnce();
  detail::EndBySignal(number);
}

// Records the first request, wakes the waits and starts the grace period; false when an end was
// asked for already.
bool Record(int number) {
  int first = 0;
  if (!requested.compare_exchange_strong(first, number)) return false;
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = write(endPipe[1], &byte, 1);
  alarm(kGraceSeconds);
  return true;
}

// A second signal, or the grace period over: the program did not get to its end in time.
void OnEndRequest(int number) {
  const int savedErrno = errno;
  if (!Record(number)) {
    detail::RestoreOnce();
    detail::EndBySignal(requested.load());
  }
  errno = savedErrno;
}

// Nothing to do: the write returns EPIPE or EFBIG, and its channel records the failure.
void OnWriteFailure(int) {}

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
  action.sa_flags = SA_ONSTACK;  // no SA_RESTART: a write to a stalled terminal is interrupted
  sigfillset(&action.sa_mask);   // one way out at a time
  sigaction(number, &action, nullptr);
}

}  // namespace

void RequestEnd(int number) { Record(number); }

int EndRequestFd() { return endPipe[0]; }

void NoticeAtEnd(std::string_view message) {
  if (noticeLength.load() != 0) return;
  message = message.substr(0, std::min(message.size(), kLongestNotice));
  std::size_t length = 0;
  for (const std::string_view part : {kNoticePrefix, message, std::string_view("\n")}) {
    std::copy(part.begin(), part.end(), notice.begin() + static_cast<std::ptrdiff_t>(length));
    length += part.size();
  }
  noticeLength.store(length);
}

namespace detail {

void ArmRestore(RestoreHook restore) { restoreHook.store(restore); }

void RestoreOnce() {
  if (restored.exchange(true)) return;
  if (RestoreHook hook = restoreHook.load()) hook();
  if (const std::size_t length = noticeLength.load()) {
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, notice.data(), length);
  }
}

void EndBySignal(int number) {
  if (number == SIGINT) _exit(kInterruptExitCode);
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

int RequestedEnd() { return requested.load(); }

void InstallExitSignals() {
  EnsureSignalStack();
  if (endPipe[0] < 0 && pipe2(endPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) endPipe = {-1, -1};
  for (const int number : kCrashSignals) Handle(number, OnCrash);
  for (const int number : kEndRequestSignals) Handle(number, OnEndRequest);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) Handle(number, OnEndRequest);
  for (const int number : kWriteFailureSignals) Handle(number, OnWriteFailure);
}

}  // namespace detail
}  // namespace rt
