#pragma once
// Reaching a directory of the user's own without being led elsewhere by another user's link.
#include <string>

#include "platform/host/unique_fd.h"

namespace dos::system {

// Opens the directory at the path (relative to the working directory unless absolute), one
// component at a time, with each missing one made private to the user where `make` is set. A
// component that is a symbolic link is followed only where the user or the superuser owns it:
// another user's link could lead the program, the superuser's above all when it runs with that
// user's HOME, to make and write files where that user chooses. Invalid where a component is
// missing (and not made), is no directory, or is another user's link.
host::UniqueFd OpenOwnDirectory(const std::string& path, bool make);

}  // namespace dos::system
