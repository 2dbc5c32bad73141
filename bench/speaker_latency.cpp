// How long a tone takes to be heard: from StartTone to the first sample of the tone in a
// recording of the sound server's output, through a private server (a null sink whose monitor
// this program records itself, a millisecond at a time). Prints figures, asserts nothing.
//
// The figure includes the recording's own delay, so the speaker's share is a little less.
#include <pulse/simple.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/crt/speaker/speaker.h"
#include "sound_server/sound_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::int16_t kThreshold = 1000;
constexpr std::size_t kReadSamples = 48;  // 1 ms
constexpr auto kToneLength = 100ms;
constexpr int kTrials = 10;

// The recording side: the moment the first sounding sample arrives after each arming.
class Listener {
 public:
  explicit Listener(const std::string& server) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, 48000, 1};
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

  // The delay from `since` to the next sounding sample heard, or a negative figure when none
  // comes within a second.
  double HeardAfter(Clock::time_point since) {
    heard_.store(false);
    quietSinceArmed_.store(false);
    armed_.store(true);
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

double Tone(Listener& listener) {
  const auto start = Clock::now();
  crt::speaker::StartTone(440);
  const double delay = listener.HeardAfter(start);
  std::this_thread::sleep_until(start + kToneLength);
  crt::speaker::StopTone();
  return delay;
}

void Report(const char* what, std::vector<double> delays) {
  std::sort(delays.begin(), delays.end());
  std::printf("%-34s min %6.1f ms  median %6.1f ms  max %6.1f ms\n", what, delays.front(),
              delays[delays.size() / 2], delays.back());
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
  std::this_thread::sleep_for(300ms);

  std::printf("%-34s %6.1f ms\n", "first tone (connecting first)", Tone(listener));
  std::vector<double> streaming;
  for (int i = 0; i < kTrials; ++i) {
    std::this_thread::sleep_for(300ms);
    streaming.push_back(Tone(listener));
  }
  Report("after 0.3 s of silence (streaming)", streaming);
  std::vector<double> resumed;
  for (int i = 0; i < kTrials / 2; ++i) {
    std::this_thread::sleep_for(1500ms);
    resumed.push_back(Tone(listener));
  }
  Report("after 1.5 s of silence (resuming)", resumed);
  return 0;
}
