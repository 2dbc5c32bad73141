#include "platform/crt/speaker/audio_thread.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <system_error>
#include <thread>
#include <utility>

namespace crt::speaker {

namespace {
// Low among real-time priorities, below the sound servers' own threads (which ask for 5 and
// more), so that the server that takes the samples is never kept waiting by the one that makes
// them.
constexpr int kRealtimePriority = 3;
}  // namespace

bool StartAudioThread(std::function<void()> body) {
  // A new thread inherits the signal mask of the thread that creates it.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  bool started = true;
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return started;
}

void RequestRealtime() {
  const sched_param priority{kRealtimePriority};
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);  // refused without the right: no change
}

}  // namespace crt::speaker
