#pragma once
// Writing all of a text to a descriptor, through short writes and interruptions. Every form is
// async-signal-safe, so that the ways out of the program may use them.
#include <sys/types.h>
#include <time.h>

#include <string_view>

namespace host {

// False when the descriptor takes fewer bytes: an error, or a non-blocking one that is full.
bool WriteAll(int fd, std::string_view bytes);

// At the file offset, the descriptor's own offset left as it is.
bool WriteAllAt(int fd, std::string_view bytes, off_t offset);

// To a non-blocking descriptor, waiting for room whenever its queue is full, for as long as its
// reader takes. It gives up, returning false, when giveUpFd becomes readable (-1: never), when
// the deadline passes (nullptr: none), or when the descriptor fails otherwise (its reader went
// away).
bool WriteAllWaiting(int fd, std::string_view bytes, int giveUpFd, const timespec* deadline);

}  // namespace host
