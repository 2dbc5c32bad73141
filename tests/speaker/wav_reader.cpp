/*
 * Loads a whole file into memory and accepts just one header layout, 44 bytes with the samples
 * straight after it. ReadWav checks length, tags, format and sizes in that order, and the first
 * failure sets the error and returns nullopt.
 */
#include "tests/speaker/wav_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/speaker/tone_analysis.h"

namespace speaker_test {

namespace {

// 12 bytes of RIFF and WAVE, 24 of the format chunk, 8 of the data chunk's tag and size.
constexpr std::size_t kHeaderSize = 44;

std::uint32_t U32(const std::vector<char>& bytes, std::size_t at) {
  std::uint32_t v = 0;
  // Little-endian, so the last byte goes in first: 80 BB 00 00 becomes 0x0000BB80 = 48000. The
  // cast stops bytes from 0x80 up being sign-extended.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}
std::uint16_t U16(const std::vector<char>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                << 8);
}
bool Tag(const std::vector<char>& bytes, std::size_t at, const char* tag) {
  return std::memcmp(&bytes[at], tag, 4) == 0;
}

}  // namespace

std::optional<std::vector<std::int16_t>> ReadWav(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.eof() && !in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  // Must precede the field reads below, which index the bytes without a check of their own.
  if (bytes.size() < kHeaderSize) {
    error = "shorter than a header: " + std::to_string(bytes.size()) + " bytes";
    return std::nullopt;
  }
  if (!Tag(bytes, 0, "RIFF") || !Tag(bytes, 8, "WAVE") || !Tag(bytes, 12, "fmt ") || !Tag(bytes, 36, "data")) {
    error = "not a canonical RIFF WAVE header";
    return std::nullopt;
  }
  if (U32(bytes, 16) != 16 || U16(bytes, 20) != 1 || U16(bytes, 22) != 1 || U32(bytes, 24) != kRate ||
      U32(bytes, 28) != kRate * 2 || U16(bytes, 32) != 2 || U16(bytes, 34) != 16) {
    error = "not PCM, mono, 16 bits at 48 kHz";
    return std::nullopt;
  }
  const std::uint32_t data = U32(bytes, 40);
  // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36: 9600 bytes of data need
  // 9636 there.
  if (U32(bytes, 4) != data + 36 || data % 2 != 0 || data > bytes.size() - kHeaderSize) {
    error = "sizes disagree: RIFF " + std::to_string(U32(bytes, 4)) + ", data " + std::to_string(data) + ", file " +
            std::to_string(bytes.size());
    return std::nullopt;
  }
  std::vector<std::int16_t> samples(data / 2);
  // Without data the file may end at the header, and bytes[kHeaderSize] would be out of range.
  if (data > 0) std::memcpy(samples.data(), &bytes[kHeaderSize], data);
  return samples;
}

}  // namespace speaker_test
