#pragma once
// What the emulated BIOS reports about the machine: its equipment list and its memory size.
#include <cstdint>

namespace dos::system {

// The equipment word: a maths coprocessor (the host's floating point), no diskette drives, no
// serial ports or printers, and the initial video mode of the screen's width (40 or 80 columns,
// colour).
std::uint16_t EquipmentList();
// Kilobytes of conventional memory: all 640 of them.
std::uint16_t MemorySizeKilobytes();

}  // namespace dos::system
