#pragma once
// The RIFF WAVE header of the speaker's recordings: PCM, one channel, 16 bits, kSampleRate.
#include <array>
#include <cstddef>
#include <cstdint>

namespace crt::speaker {

inline constexpr std::size_t kWavHeaderSize = 44;
inline constexpr std::uint16_t kWavChannels = 1;
inline constexpr std::uint16_t kWavBitsPerSample = 16;
// The RIFF size field counts the bytes after it; both it and the data size are 32-bit.
inline constexpr std::uint32_t kWavMaxDataBytes = 0xFFFFFFFFu - (kWavHeaderSize - 8);

std::array<std::uint8_t, kWavHeaderSize> WavHeader(std::uint32_t dataBytes);

}  // namespace crt::speaker
