#pragma once
// Reads a WAV recording of the speaker, checking its header as a player would.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace speaker_test {

// The samples that the header counts, when the file is PCM, one channel, 16 bits at 48 kHz and
// its header's sizes agree with each other and fit the file; else nullopt and the reason.
std::optional<std::vector<std::int16_t>> ReadWav(const std::string& path, std::string& error);

}  // namespace speaker_test
