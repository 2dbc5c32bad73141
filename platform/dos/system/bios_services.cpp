/*
 * Answers equipment and memory queries from fixed values, except for the video mode bits, which
 * follow the column count in the emulated BIOS data at the time of the call.
 */
#include "platform/dos/system/bios_services.h"

#include "platform/machine/machine.h"

namespace dos::system {
namespace {

constexpr std::uint16_t kMathsCoprocessor = 0x0002;
constexpr std::uint16_t kVideo40ColumnColour = 0x0010;
constexpr std::uint16_t kVideo80ColumnColour = 0x0020;
constexpr std::uint16_t kNarrowScreenColumns = 40;
constexpr std::uint16_t kConventionalKilobytes = 640;

}  // namespace

std::uint16_t EquipmentList() {
  const std::uint16_t columns = machine::PeekWord(machine::kBiosSegment, machine::kBiosColumns);
  // A column count of 0 counts as wide: 40 columns give 0x0012, while 80 or 0 give 0x0022.
  const bool narrow = columns != 0 && columns <= kNarrowScreenColumns;
  return kMathsCoprocessor | (narrow ? kVideo40ColumnColour : kVideo80ColumnColour);
}

std::uint16_t MemorySizeKilobytes() { return kConventionalKilobytes; }

}  // namespace dos::system
