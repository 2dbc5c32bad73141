/*
 * Runs QEMU as a child process and drives it through its text monitor on a Unix socket. Commands
 * go strictly one at a time: a line is sent, and everything up to the next prompt is its answer.
 * The constructor reads the first prompt, so that each later command starts with nothing left
 * unread. Pictures and the serial line come back through files in the directory given, not through
 * the socket. The machine's end is seen as the end of the QEMU process, and a monitor that fails
 * while QEMU still runs is reported by an exception.
 */
#include "tests/linuxconsole/virtual_pc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace linuxconsole {
namespace {

using Clock = std::chrono::steady_clock;

// Under TCG a screendump of a busy machine can take a while; the monitor answers every command.
constexpr harness::Duration kMonitorTimeout(60'000);
// This covers only the wait for the monitor's socket, not the boot of the kernel.
constexpr harness::Duration kMonitorStart(30'000);
// The space at the end is part of the prompt, and an answer counts as complete only when it ends
// with all of it.
constexpr std::string_view kPrompt = "(qemu) ";
// QEMU runs under setpriv, which has it killed when the test ends whatever way it ends.

// The kernel's messages go to the serial line, so that nothing but the program writes on the
// console; "quiet" keeps the boot short.
constexpr std::string_view kKernelCommandLine = "console=ttyS0 quiet";
// VESA mode 0x112, 640 x 480 with 32-bit pixels, in the boot protocol's numbering (0x200 more).
constexpr std::string_view kFramebufferMode = " vga=0x312";

// A file that cannot be opened gives an empty string, so a log that does not exist yet reads as
// empty.
std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Gives a socket that the caller must close, or -1 when the connection is refused or the socket
// file is not there yet, so that the caller can try again. What a retry cannot mend throws.
int ConnectTo(const std::filesystem::path& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socketPath.string();
  // The path must leave room for the terminating zero, which the zeroed address supplies.
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("monitor socket path too long: " + path);
  std::copy(path.begin(), path.end(), address.sun_path);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  // The caller tries repeatedly while QEMU starts, so each failed attempt must give its descriptor
  // back.
  close(fd);
  return -1;
}

}  // namespace

std::optional<std::filesystem::path> HostKernel() {
  std::vector<std::filesystem::path> kernels;
  std::error_code error;
  // With the error code, a /boot that cannot be opened gives an empty loop instead of an
  // exception, and so no kernel.
  for (const auto& entry : std::filesystem::directory_iterator("/boot", error)) {
    if (entry.path().filename().string().starts_with("vmlinuz-")) kernels.push_back(entry.path());
  }
  if (kernels.empty()) return std::nullopt;
  return *std::max_element(kernels.begin(), kernels.end());
}

VirtualPc::VirtualPc(const std::filesystem::path& kernel, const std::filesystem::path& initramfs, Display display,
                     const std::filesystem::path& directory)
    : directory_(directory) {
  const std::filesystem::path socketPath = directory / "monitor.sock";
  std::string commandLine(kKernelCommandLine);
  // The mode's text begins with a space, which keeps it apart from "quiet" as a parameter of its
  // own.
  if (display == Display::kFramebuffer) commandLine += kFramebufferMode;
  // With -nodefaults there is only the serial line, monitor and display adapter named here. With
  // wait=off the machine starts without waiting for a connection to the monitor.
  const realterm::Arguments arguments = {"qemu-system-x86_64",
                                         "-machine",
                                         "pc",
                                         "-accel",
                                         "tcg",
                                         "-m",
                                         "256",
                                         "-smp",
                                         "1",
                                         "-nodefaults",
                                         "-no-user-config",
                                         "-vga",
                                         "std",
                                         "-display",
                                         "none",
                                         "-no-reboot",
                                         "-kernel",
                                         kernel.string(),
                                         "-initrd",
                                         initramfs.string(),
                                         "-append",
                                         commandLine,
                                         "-serial",
                                         "file:" + (directory / "serial.log").string(),
                                         "-monitor",
                                         "unix:" + socketPath.string() + ",server=on,wait=off"};
  qemu_ = std::make_unique<realterm::Child>(arguments, realterm::CleanEnvironment(), directory / "qemu.log");
  const bool connected = realterm::WaitUntil(
      [&] {
        monitor_ = ConnectTo(socketPath);
        // A QEMU that has already ended also stops the wait, so a failed start is reported at
        // once; that is why monitor_ is checked again below.
        return monitor_ >= 0 || !qemu_->Running();
      },
      kMonitorStart);
  if (!connected || monitor_ < 0) {
    throw std::runtime_error("QEMU's monitor did not answer; its log:\n" + ReadWhole(directory / "qemu.log"));
  }
  // Takes the greeting and the first prompt. Left unread, that prompt would pass for the end of
  // the first command's answer, and each answer after it would come one command late.
  ReadToPrompt();
}

VirtualPc::~VirtualPc() {
  if (monitor_ >= 0) close(monitor_);
}

std::string VirtualPc::ReadToPrompt() {
  std::string answer;
  // One deadline holds for the whole answer, so output that trickles in does not extend it.
  const auto deadline = Clock::now() + kMonitorTimeout;
  while (!answer.ends_with(kPrompt)) {
    const auto left = std::chrono::duration_cast<harness::Duration>(deadline - Clock::now());
    // This must come before poll, which takes a negative timeout as a wait without end.
    if (left.count() <= 0) throw std::runtime_error("QEMU's monitor gave no prompt; it said: " + answer);
    pollfd ready{monitor_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
      throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    }
    // After a timeout or an interrupting signal nothing is marked ready, and the loop goes back to
    // check the deadline. A hang-up goes on to read, which hands over what is left before it
    // reports the end.
    if ((ready.revents & (POLLIN | POLLHUP)) == 0) continue;
    char buffer[4096];
    const ssize_t got = read(monitor_, buffer, sizeof buffer);
    if (got <= 0) throw std::runtime_error("QEMU's monitor closed");
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  return answer;
}

std::string VirtualPc::Command(std::string_view line) {
  const std::string text = std::string(line) + "\n";
  // Without MSG_NOSIGNAL, writing to a monitor that has gone would raise SIGPIPE and by default
  // kill the test instead of returning an error.
  if (send(monitor_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
    throw std::runtime_error("QEMU's monitor closed");
  }
  return ReadToPrompt();
}

std::optional<realterm::Screenshot> VirtualPc::Screen() {
  if (!qemu_->Running()) return std::nullopt;
  const std::filesystem::path dump = directory_ / "screen.ppm";
  // The old picture goes first, so that a dump that was not written cannot be mistaken for a new
  // one.
  std::filesystem::remove(dump);
  try {
    Command("screendump " + dump.string());
  } catch (const std::runtime_error&) {
    // The machine may power off between the check above and the command's answer; that is an
    // ordinary end, while a failure with QEMU still running is passed on.
    if (!qemu_->Running()) return std::nullopt;
    throw;
  }
  return realterm::Screenshot::FromPpm(ReadWhole(dump));
}

// Returns once the monitor has answered, which says nothing of the program having read the key;
// the caller has to watch the screen for that.
void VirtualPc::SendKey(std::string_view name) { Command("sendkey " + std::string(name)); }

bool VirtualPc::WaitPoweredOff(harness::Duration timeout) {
  // With -no-reboot a guest that restarts ends QEMU too, so true means only that the process is
  // gone; the serial log tells how the program ended.
  return realterm::WaitUntil([&] { return !qemu_->Running(); }, timeout);
}

std::string VirtualPc::SerialLog() const { return ReadWhole(directory_ / "serial.log"); }

}  // namespace linuxconsole
