/*
 * Builds the header in memory, field by field in file order; each write moves one shared position
 * on, so the fields must add up to exactly kWavHeaderSize bytes.
 */
#include "platform/crt/speaker/wav_format.h"

#include <cstring>

#include "platform/crt/speaker/tone_generator.h"

namespace crt::speaker {

namespace {

constexpr std::uint32_t kFmtChunkSize = 16;
constexpr std::uint16_t kPcmFormat = 1;
constexpr std::uint16_t kBlockAlign = kWavChannels * kWavBitsPerSample / 8;

// Little-endian fields, written in order.
class HeaderWriter {
 public:
  explicit HeaderWriter(std::array<std::uint8_t, kWavHeaderSize>& out) : out_(out) {}
  // The array of five holds four letters and the terminating zero, which is not copied.
  void Tag(const char (&tag)[5]) {
    std::memcpy(&out_[at_], tag, 4);
    at_ += 4;
  }
  void U16(std::uint16_t v) {
    for (int i = 0; i < 2; ++i) out_[at_++] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void U32(std::uint32_t v) {
    // Shifting puts the low byte first whatever the host's byte order: 48000, or 0xBB80, becomes
    // 80 BB 00 00.
    for (int i = 0; i < 4; ++i) out_[at_++] = static_cast<std::uint8_t>(v >> (8 * i));
  }

 private:
  std::array<std::uint8_t, kWavHeaderSize>& out_;
  std::size_t at_ = 0;
};

}  // namespace

std::array<std::uint8_t, kWavHeaderSize> WavHeader(std::uint32_t dataBytes) {
  std::array<std::uint8_t, kWavHeaderSize> header{};
  HeaderWriter w(header);
  w.Tag("RIFF");
  // For 96000 data bytes this is 96036; up to kWavMaxDataBytes the sum cannot wrap.
  w.U32(static_cast<std::uint32_t>(kWavHeaderSize - 8) + dataBytes);
  w.Tag("WAVE");
  w.Tag("fmt ");
  w.U32(kFmtChunkSize);
  w.U16(kPcmFormat);
  w.U16(kWavChannels);
  w.U32(kSampleRate);
  w.U32(kSampleRate * kBlockAlign);
  w.U16(kBlockAlign);
  w.U16(kWavBitsPerSample);
  w.Tag("data");
  w.U32(dataBytes);
  return header;
}

}  // namespace crt::speaker
