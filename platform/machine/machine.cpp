#include "platform/machine/machine.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>

namespace machine {
namespace {

constexpr std::uint32_t kBiosAreaStart = 0x400;  // linear address of 0040:0000
std::array<std::uint8_t, 0x100> biosArea{};
std::array<std::uint8_t, 0x100> programPrefix{};

std::uint32_t Linear(std::uint16_t segment, std::uint16_t offset) { return (std::uint32_t{segment} << 4) + offset; }

// Standard handles 0 to 4 are the ones a program inherits; handles 3 and 4 (auxiliary and
// printer) have no Linux counterpart and stay unused.
std::uint8_t HandleEntry(int fd) {
  constexpr std::uint8_t kOtherEntry = 2;  // a file, a pipe or another terminal
  if (fcntl(fd, F_GETFD) < 0) return kUnusedHandle;
  if (isatty(fd) != 1) return kOtherEntry;  // a file, a pipe or nothing: some other system-file-table entry
  const pid_t session = getsid(0);
  if (session < 0 || tcgetsid(fd) != session) return kOtherEntry;
  return kConsoleAsInherited;
}

}  // namespace

std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset) {
  const std::uint32_t address = Linear(segment, offset);
  if (address < kBiosAreaStart || address >= kBiosAreaStart + biosArea.size()) return 0;
  return biosArea[address - kBiosAreaStart];
}

std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset) {
  return static_cast<std::uint16_t>(PeekByte(segment, offset) |
                                    (PeekByte(segment, static_cast<std::uint16_t>(offset + 1)) << 8));
}

std::uint8_t PrefixByte(std::uint16_t offset) { return offset < programPrefix.size() ? programPrefix[offset] : 0; }

void SetBiosScreenSize(std::uint16_t columns, std::uint8_t lastRow) {
  const std::uint32_t base = Linear(kBiosSegment, 0) - kBiosAreaStart;
  biosArea[base + kBiosColumns] = static_cast<std::uint8_t>(columns & 0xFF);
  biosArea[base + kBiosColumns + 1] = static_cast<std::uint8_t>(columns >> 8);
  biosArea[base + kBiosLastRow] = lastRow;
}

void InitProgramPrefix() {
  constexpr int kHandleCount = 20;
  for (int handle = 0; handle < kHandleCount; ++handle) {
    programPrefix[kPrefixHandleTable + handle] = kUnusedHandle;
  }
  for (int handle = 0; handle <= 2; ++handle) {
    programPrefix[kPrefixHandleTable + handle] = HandleEntry(handle);
  }
}

}  // namespace machine
