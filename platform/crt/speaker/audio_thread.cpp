#include "platform/crt/speaker/audio_thread.h"

#include <signal.h>

#include <system_error>
#include <thread>
#include <utility>

namespace crt::speaker {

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

}  // namespace crt::speaker
