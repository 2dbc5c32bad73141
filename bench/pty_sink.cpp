/*
 * Opens a pseudo-terminal of the given size and counts what reaches its master end on a background
 * thread. Bytes() watches the kernel's queues from the caller's thread until that thread has
 * emptied them; the two share only an atomic total and a stop flag.
 */
#include "bench/pty_sink.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>

namespace bench {

PtySink::PtySink(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  openpty(&master_, &slave_, nullptr, nullptr, &size);
  drain_ = std::thread([this] {
    std::array<char, 65536> buffer{};
    pollfd readable{master_, POLLIN, 0};
    while (!stop_.load()) {
      if (poll(&readable, 1, 20) <= 0) continue;
      const ssize_t got = read(master_, buffer.data(), buffer.size());
      if (got <= 0) return;
      bytes_ += got;
    }
  });
}

PtySink::~PtySink() {
  stop_ = true;
  // Joined before the descriptors close, because the thread still polls and reads master_.
  drain_.join();
  close(slave_);
  close(master_);
}

long PtySink::Bytes() {
  // The slave's output queue drains into the master; then the drain thread reads it.
  int queued = 0;
  do {
    usleep(2'000);
    ioctl(slave_, TIOCOUTQ, &queued);
  } while (queued > 0);
  int unread = 0;
  do {
    usleep(2'000);
    ioctl(master_, FIONREAD, &unread);
  } while (unread > 0);
  usleep(5'000);
  return bytes_.load();
}

}  // namespace bench
