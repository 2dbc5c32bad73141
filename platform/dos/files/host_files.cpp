#include "platform/dos/host_files.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

namespace dos {

// First form: drive C: only, the name taken as a host path with "\" as "/".
int OpenHostFile(std::string_view name, rt::ChannelMode mode, int& result) {
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  std::string path(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  const int flags = mode == rt::ChannelMode::input ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    result = errno == ENOENT ? 2 : errno == ENOTDIR ? 3 : errno == EMFILE ? 4 : 5;
  }
  return fd;
}

}  // namespace dos
