/*
 * Opens a playback stream to the sound server and writes each tone to it as one complete square
 * wave, letting the blocking write pace the caller. A failed connection leaves the stream null,
 * which ok() reports and which Tone does not check, so callers must ask first.
 */
#include "tests/speaker/bare_client.h"

#include "platform/crt/speaker/tone_generator.h"

namespace speaker_test {

namespace {
constexpr std::uint32_t kBareBufferSamples = 240;  // 5 ms
}  // namespace

BareClient::BareClient(const std::string& server) {
  const pa_sample_spec format{PA_SAMPLE_S16LE, crt::speaker::kSampleRate, 1};
  pa_buffer_attr buffer{};
  // The value -1 leaves a field to the server; only tlength, the target fill, is fixed, as it sets
  // the delay.
  buffer.maxlength = static_cast<std::uint32_t>(-1);
  buffer.tlength = kBareBufferSamples * sizeof(std::int16_t);
  buffer.prebuf = static_cast<std::uint32_t>(-1);
  buffer.minreq = static_cast<std::uint32_t>(-1);
  int error = 0;
  stream_ = pa_simple_new(server.empty() ? nullptr : server.c_str(), "speaker yardstick", PA_STREAM_PLAYBACK, nullptr,
                          "bare client", &format, nullptr, &buffer, &error);
}

BareClient::~BareClient() {
  if (stream_ != nullptr) pa_simple_free(stream_);
}

void BareClient::Tone(int hz, std::chrono::milliseconds length) {
  // Half a period in whole samples: at 48000 a second, 1000 Hz gives 24. hz must be above 0 and at
  // most half the sample rate, or a divisor becomes 0.
  const std::size_t halfPeriod = crt::speaker::kSampleRate / static_cast<std::uint32_t>(hz) / 2;
  wave_.resize(crt::speaker::kSampleRate / 1000 * static_cast<std::size_t>(length.count()));
  for (std::size_t i = 0; i < wave_.size(); ++i) {
    wave_[i] =
        (i / halfPeriod) % 2 == 0 ? crt::speaker::kAmplitude : static_cast<std::int16_t>(-crt::speaker::kAmplitude);
  }
  int error = 0;
  pa_simple_write(stream_, wave_.data(), wave_.size() * sizeof(std::int16_t), &error);
}

}  // namespace speaker_test
