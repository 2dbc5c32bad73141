// How long a tone takes to be heard: from StartTone to the first sample of the tone in a
// recording of the sound server's output, through a private server (a null sink whose monitor
// this program records itself, a millisecond at a time). Prints figures, asserts nothing.
//
// The figures include the recording's own delay, so the speaker's share is a little less; a bare
// client of the simple API with a 5 ms buffer, which only writes a tone when asked, shows that
// delay beside them.
#include <pulse/simple.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/crt/speaker/speaker.h"
#include "sound_server/sound_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRate = 48000;
constexpr std::int16_t kAmplitude = 7000;  // the speaker's own
constexpr std::int16_t kThreshold = 1000;
constexpr std::size_t kReadSamples = kRate / 1000;  // 1 ms
constexpr auto kToneLength = 100ms;
constexpr int kTrials = 10;

// The recording side: the moment the first sounding sample arrives after each arming.
class Listener {
 public:
  explicit Listener(const std::string& server) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.fragsize = kReadSamples * sizeof(std::int16_t);
    int error = 0;
    stream_ = pa_simple_new(server.c_str(), "speaker_latency", PA_STREAM_RECORD, "rec.monitor", "listener",
                            &format, nullptr, &buffer, &error);
    if (stream_ != nullptr) std::thread([this] { Listen(); }).detach();
  }
  bool ok() const { return stream_ != nullptr; }
  // Until the recording delivers samples; a new stream can take a while to start.
  bool Flowing(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (chunks_.load() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    return chunks_.load() > 0;
  }

  // Watches for the next tone, once the recording has shown a silence: a tone that is still on
  // its way, or one that begins before this returns, is not taken for the next one. False when no
  // silence comes within a second.
  bool Arm() {
    heard_.store(false);
    quietSinceArmed_.store(false);
    armed_.store(true);
    const auto deadline = Clock::now() + 1s;
    while (!quietSinceArmed_.load()) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(100us);
    }
    return true;
  }

  // The delay from `since` to the first sounding sample heard since Arm, or a negative figure
  // when none comes within a second.
  double HeardAfter(Clock::time_point since) {
    while (!heard_.load()) {
      if (Clock::now() - since > 1s) return -1;
      std::this_thread::sleep_for(100us);
    }
    return std::chrono::duration<double, std::milli>(heardAt_.load() - since).count();
  }

 private:
  void Listen() {
    std::array<std::int16_t, kReadSamples> samples;
    int error = 0;
    while (pa_simple_read(stream_, samples.data(), sizeof samples, &error) == 0) {
      const bool sounding = std::any_of(samples.begin(), samples.end(),
                                        [](std::int16_t s) { return s > kThreshold || s < -kThreshold; });
      chunks_.fetch_add(1);
      // Only a tone that follows a silence counts: the last one may still be on its way.
      if (!sounding) quietSinceArmed_.store(armed_.load());
      if (sounding && armed_.load() && quietSinceArmed_.load()) {
        heardAt_.store(Clock::now());
        armed_.store(false);
        heard_.store(true);
      }
    }
  }

  pa_simple* stream_ = nullptr;
  std::atomic<bool> armed_{false};
  std::atomic<bool> heard_{false};
  std::atomic<bool> quietSinceArmed_{false};
  std::atomic<long> chunks_{0};
  std::atomic<Clock::time_point> heardAt_{};
};

double SpeakerTone(Listener& listener) {
  if (!listener.Arm()) return -1;
  const auto start = Clock::now();
  crt::speaker::StartTone(440);
  const double delay = listener.HeardAfter(start);
  std::this_thread::sleep_until(start + kToneLength);
  crt::speaker::StopTone();
  return delay;
}

// The yardstick: a bare client of the simple API with a 5 ms buffer, which writes a tone's
// samples the moment it is asked for and does nothing else.
class BareClient {
 public:
  explicit BareClient(const std::string& server) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = kBareBufferSamples * sizeof(std::int16_t);
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    int error = 0;
    stream_ = pa_simple_new(server.c_str(), "speaker_latency", PA_STREAM_PLAYBACK, nullptr, "bare client", &format,
                            nullptr, &buffer, &error);
    constexpr std::size_t kHalfPeriod = kRate / 440 / 2;
    wave_.resize(kRate / 1000 * static_cast<std::size_t>(kToneLength.count()));
    for (std::size_t i = 0; i < wave_.size(); ++i) wave_[i] = (i / kHalfPeriod) % 2 == 0 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
  }
  ~BareClient() {
    if (stream_ != nullptr) pa_simple_free(stream_);
  }
  bool ok() const { return stream_ != nullptr; }

  double Tone(Listener& listener) {
    if (!listener.Arm()) return -1;
    const auto start = Clock::now();
    int error = 0;
    pa_simple_write(stream_, wave_.data(), wave_.size() * sizeof(std::int16_t), &error);  // until it is nearly played
    return listener.HeardAfter(start);
  }

 private:
  static constexpr std::size_t kBareBufferSamples = 240;  // 5 ms
  pa_simple* stream_ = nullptr;
  std::vector<std::int16_t> wave_;
};

struct Figures {
  double min;
  double median;
  double max;
};

Figures Trials(int count, std::chrono::milliseconds silence, const std::function<double()>& tone) {
  std::vector<double> delays;
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_for(silence);
    delays.push_back(tone());
  }
  std::sort(delays.begin(), delays.end());
  return {delays.front(), delays[delays.size() / 2], delays.back()};
}

void Report(const char* what, const Figures& figures) {
  std::printf("%-44s min %6.1f ms  median %6.1f ms  max %6.1f ms\n", what, figures.min, figures.median, figures.max);
}

}  // namespace

int main() {
  if (!speaker_test::PrivateSoundServer::Installed()) {
    std::puts("speaker_latency: the pulseaudio program is not installed");
    return 0;
  }
  speaker_test::PrivateSoundServer server;
  setenv("PULSE_SERVER", server.address().c_str(), 1);
  unsetenv("KALVINOR_SPEAKER");
  Listener listener(server.address());
  if (!listener.ok()) {
    std::puts("speaker_latency: cannot record the private server");
    return 1;
  }
  if (!listener.Flowing(10s)) {
    std::puts("speaker_latency: the recording of the private server does not start");
    return 1;
  }
  const Figures bare = [&] {
    BareClient client(server.address());
    if (!client.ok()) return Figures{-1, -1, -1};
    return Trials(kTrials, 300ms, [&] { return client.Tone(listener); });
  }();
  Report("a bare client, 5 ms buffer, after 0.3 s", bare);

  // The program prepares the speaker while it waits for the key that starts the sound test.
  crt::speaker::Prepare();
  std::this_thread::sleep_for(300ms);
  std::printf("%-44s %6.1f ms\n", "the speaker's first tone, prepared", SpeakerTone(listener));
  const Figures streaming = Trials(kTrials, 300ms, [&] { return SpeakerTone(listener); });
  Report("the speaker after 0.3 s (stream running)", streaming);
  const Figures resumed = Trials(kTrials / 2, 1500ms, [&] { return SpeakerTone(listener); });
  Report("the speaker after 1.5 s (stream paused)", resumed);
  std::printf("%-44s %6.2f  %6.2f (running, paused)\n", "median against the bare client's", streaming.median / bare.median,
              resumed.median / bare.median);
  return 0;
}
