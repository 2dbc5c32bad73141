#pragma once
// The one loop behind every form of writing all of a text, apart from the system calls so that
// what each call gives can be scripted.
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace host::detail {

// Puts the bytes with put(rest, done), one call writing from the rest with done bytes already
// gone: again after a short write and after an interruption (EINTR). A full queue (EAGAIN) asks
// waitForRoom() whether to try again; anything else, a call that takes nothing included, ends it.
// True when every byte went. Async-signal-safe when put and waitForRoom are.
template <typename Put, typename WaitForRoom>
bool PutAll(std::string_view bytes, Put put, WaitForRoom waitForRoom) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = put(bytes.substr(done), done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written == 0 || errno != EAGAIN || !waitForRoom()) return false;
  }
  return true;
}

}  // namespace host::detail
