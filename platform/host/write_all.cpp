/*
 * Hands bytes to a descriptor through the loop in PutAll, each form supplying its system call and
 * its answer to a full queue: give up at once, or poll for room.
 */
#include "platform/host/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <array>

#include "platform/host/deadline.h"
#include "platform/host/write_loop.h"

namespace host {
namespace {

bool NeverWait() { return false; }

// One write of the rest, moving the descriptor's offset on.
auto WritesTo(int fd) {
  return [fd](std::string_view rest, std::size_t /*done*/) { return write(fd, rest.data(), rest.size()); };
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) { return detail::PutAll(bytes, WritesTo(fd), NeverWait); }

bool WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  return detail::PutAll(
      bytes,
      [fd, offset](std::string_view rest, std::size_t done) {
        // pwrite moves no offset, so done is added: from 100 with 30 gone, it writes at 130.
        return pwrite(fd, rest.data(), rest.size(), offset + static_cast<off_t>(done));
      },
      NeverWait);
}

bool WriteAllWaiting(int fd, std::string_view bytes, int giveUpFd, const timespec* deadline) {
  const auto waitForRoom = [&] {
    const int timeout = deadline == nullptr ? -1 : MillisecondsUntil(*deadline);
    if (timeout == 0) return false;
    std::array<pollfd, 2> watched = {{{fd, POLLOUT, 0}, {giveUpFd, POLLIN, 0}}};
    // A poll that is interrupted or times out also answers true; the write is retried before the
    // deadline is looked at again.
    return !(poll(watched.data(), watched.size(), timeout) > 0 && watched[1].revents != 0);
  };
  return detail::PutAll(bytes, WritesTo(fd), waitForRoom);
}

}  // namespace host
