#pragma once
// A scratch directory for the file tests, mapped as drive D: while it lives and removed after.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/dos/files/lookup_context.h"
#include "tests/support/temp_dir.h"

namespace files_test {

class ScratchDrive {
 public:
  // An 8.3 name of its own, so that no alias in the temporary directory shifts while other tests
  // make and remove their scratch directories beside it.
  ScratchDrive() : dir_("df"), root_(dir_.path().string()) {
    dos::files::FacilityLookups().drives.Follow("D=" + root_);
  }
  ~ScratchDrive() { dos::files::FacilityLookups().drives.Follow(""); }
  ScratchDrive(const ScratchDrive&) = delete;
  ScratchDrive& operator=(const ScratchDrive&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(std::string_view relative) const { return dir_.Path(relative); }

  // A file with the given text; its stamp set when `mtime` is not 0.
  void File(std::string_view relative, std::string_view text = "", std::time_t mtime = 0) const {
    const std::string path = Path(relative);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      (void)!write(fd, text.data(), text.size());
      close(fd);
    }
    if (mtime != 0) Stamp(relative, mtime);
  }
  void Dir(std::string_view relative) const { mkdir(Path(relative).c_str(), 0755); }
  void Stamp(std::string_view relative, std::time_t mtime) const {
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    utimensat(AT_FDCWD, Path(relative).c_str(), times, 0);
  }

 private:
  test_support::TempDir dir_;
  const std::string root_;
};

}  // namespace files_test
