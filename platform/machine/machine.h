#pragma once
// The emulated PC's data areas that programs read directly: the BIOS data area at segment 0040h
// and the program segment prefix with its handle table.
#include <cstdint>

namespace machine {

inline constexpr std::uint16_t kBiosSegment = 0x0040;
inline constexpr std::uint16_t kBiosColumns = 0x004A;      // word: text columns
inline constexpr std::uint16_t kBiosLastRow = 0x0084;      // byte: number of the last text row
inline constexpr std::uint16_t kPrefixHandleTable = 0x18;  // 20 bytes, one per handle
inline constexpr std::uint8_t kConsoleAsInherited = 1;     // handle-table entry of the console
inline constexpr std::uint8_t kUnusedHandle = 0xFF;

std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset);
std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset);  // little-endian
std::uint8_t PrefixByte(std::uint16_t offset);

// Filled in by the text-screen facility's set-up from the console's size or the screen setting.
void SetBiosScreenSize(std::uint16_t columns, std::uint8_t lastRow);
// Fills the handle table from the standard handles: an entry is the console as inherited when the
// handle is a terminal and the controlling terminal of this session, anything else is redirected.
void InitProgramPrefix();

}  // namespace machine
