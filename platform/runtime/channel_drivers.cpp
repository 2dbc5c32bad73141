#include "platform/runtime/channel_drivers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <optional>

#include "platform/host/write_all.h"
#include "platform/runtime/error_codes.h"
#include "platform/runtime/installed_hooks.h"

namespace rt {
namespace detail {
namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;

// An open descriptor: a standard handle, which stays open when the channel closes, or one that the
// channel owns.
class HandleDriver final : public ChannelDriver {
 public:
  enum class Ownership : bool { kBorrowed, kOwned };

  HandleDriver(int fd, Ownership ownership) : fd_(fd), ownership_(ownership) {}
  HandleDriver(const HandleDriver&) = delete;
  HandleDriver& operator=(const HandleDriver&) = delete;
  ~HandleDriver() override { Release(); }

  // Asked only when a write statement ends, so a file opened to be read costs no fstat.
  bool IsDevice() const override {
    if (!device_) device_ = !IsRegularFile(fd_);
    return *device_;
  }
  int Write(std::string_view text) override { return host::WriteAll(fd_, text) ? 0 : kDiskWriteError; }
  int Close() override { return Release() ? 0 : kDiskWriteError; }
  int Handle() const override { return fd_; }

 private:
  // A descriptor that fstat cannot see (a standard handle the parent left closed) counts as a
  // device, so that the standard channels always open.
  static bool IsRegularFile(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  }

  // A failed close of a file can mean that written data did not reach it.
  bool Release() {
    if (ownership_ != Ownership::kOwned || fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0 || errno == EINTR;
  }

  int fd_;
  Ownership ownership_;
  mutable std::optional<bool> device_;  // found out at the first question
};

bool SameName(std::string_view name, std::string_view device) {
  if (name.size() != device.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != device[i]) return false;
  }
  return true;
}

std::unique_ptr<ChannelDriver> OpenDescriptor(int fd, HandleDriver::Ownership ownership) {
  return std::make_unique<HandleDriver>(fd, ownership);
}

}  // namespace

std::unique_ptr<ChannelDriver> OpenNamed(std::string_view name, ChannelMode mode, int& result) {
  if (name.empty()) {
    const int fd = mode == ChannelMode::kInput ? kStandardInput : kStandardOutput;
    return OpenDescriptor(fd, HandleDriver::Ownership::kBorrowed);
  }
  if (SameName(name, "CON")) {
    ChannelOpener* console = InstalledHooks().consoleDevice;
    if (console == nullptr) {
      result = kFileNotFound;
      return nullptr;
    }
    return console->Open(mode, result);
  }
  if (SameName(name, "NUL")) {
    const int flags = mode == ChannelMode::kInput ? O_RDONLY : O_WRONLY;
    const int fd = open("/dev/null", flags | O_CLOEXEC);
    if (fd < 0) {
      result = kFileNotFound;
      return nullptr;
    }
    return OpenDescriptor(fd, HandleDriver::Ownership::kOwned);
  }
  const auto openFile = InstalledHooks().openFile;
  if (openFile == nullptr) {
    result = kFileNotFound;
    return nullptr;
  }
  const int fd = openFile(name, mode, result);
  if (fd < 0) return nullptr;
  return OpenDescriptor(fd, HandleDriver::Ownership::kOwned);
}

}  // namespace detail
}  // namespace rt
