// How long a tone takes to be heard: from StartTone to the first sample of the tone in a
// recording of the sound server's output (its default sink's monitor, which this program records
// itself, a millisecond at a time). Prints figures, asserts nothing.
//
// The server is the one that PULSE_SERVER names, or else a private one of the kind given on the
// command line, PulseAudio or PipeWire, with a null sink; only a private one is also stalled in
// the middle of a tone (its protocol process stopped for 0.3 s and for 2 s), and the next tone
// measured after it.
//
// The figures include the recording's own delay, so the speaker's share is a little less; a bare
// client of the simple API with a 5 ms buffer, which only writes a tone when asked, shows that
// delay beside them, and after a stall a fresh one shows what a new client hears.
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
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/short_mode.h"
#include "platform/crt/speaker/speaker.h"
#include "platform/host/host_environment.h"
#include "sound_server/sound_server.h"
#include "tests/speaker/bare_client.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRate = 48000;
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
    stream_ = pa_simple_new(server.c_str(), "speaker_latency", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "listener",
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
      const bool sounding =
          std::any_of(samples.begin(), samples.end(), [](std::int16_t s) { return s > kThreshold || s < -kThreshold; });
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

double BareTone(speaker_test::BareClient& client, Listener& listener) {
  if (!listener.Arm()) return -1;
  const auto start = Clock::now();
  client.Tone(440, kToneLength);  // until it is nearly played
  return listener.HeardAfter(start);
}

// A bare client's tones through the server, each after a silence.
Figures BareTrials(const std::string& server, Listener& listener, int count) {
  speaker_test::BareClient client(server);
  if (!client.ok()) return Figures{-1, -1, -1};
  return Trials(count, 300ms, [&] { return BareTone(client, listener); });
}

// The server's protocol process stops for `stall` in the middle of a speaker's tone; the figure is
// the next tone's, 0.3 s after that one ended, the stream running all along.
double ToneAfterStall(const speaker_test::PrivateSoundServer& server, Listener& listener,
                      std::chrono::milliseconds stall) {
  crt::speaker::StartTone(660);
  std::this_thread::sleep_for(50ms);
  server.Stall();
  std::this_thread::sleep_for(stall);
  server.Continue();
  std::this_thread::sleep_for(50ms);
  crt::speaker::StopTone();
  std::this_thread::sleep_for(300ms);
  return SpeakerTone(listener);
}

int Usage() {
  std::puts(
      "usage: speaker_latency [--short] [pulseaudio|pipewire|pipewire-default-cycle]\n"
      "  through the server that PULSE_SERVER names, its default sink's monitor recorded, or else\n"
      "  through a private server of the kind given (PulseAudio unless told; PipeWire at the\n"
      "  shortest cycle that a client asks for, or never below its default of 1024 samples)");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const bool shortMode = bench::ShortMode(argc, argv);
  const int trials = shortMode ? 2 : kTrials;
  using speaker_test::ServerKind;
  if (argc - 1 - (shortMode ? 1 : 0) > 1) return Usage();
  std::string kindName = "pulseaudio";
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--short") kindName = argv[i];
  }
  const std::map<std::string, ServerKind> kinds = {{"pulseaudio", ServerKind::kPulseAudio},
                                                   {"pipewire", ServerKind::kPipeWire},
                                                   {"pipewire-default-cycle", ServerKind::kPipeWireDefaultCycle}};
  const auto named = kinds.find(kindName);
  if (named == kinds.end()) return Usage();
  const ServerKind kind = named->second;
  const char* given = std::getenv("PULSE_SERVER");
  std::unique_ptr<speaker_test::PrivateSoundServer> privateServer;
  if (given == nullptr || *given == '\0') {
    if (!speaker_test::PrivateSoundServer::Installed(kind)) {
      std::printf("speaker_latency: the programs of a private %s are not installed\n", ServerName(kind));
      return 0;
    }
    privateServer = std::make_unique<speaker_test::PrivateSoundServer>(kind);
    setenv("PULSE_SERVER", privateServer->address().c_str(), 1);
  }
  const std::string server = std::getenv("PULSE_SERVER");
  std::printf("through %s at %s\n", privateServer ? ServerName(kind) : "the server given", server.c_str());
  unsetenv("KALVINOR_SPEAKER");
  Listener listener(server);
  if (!listener.ok()) {
    std::puts("speaker_latency: cannot record the server's default sink");
    return 1;
  }
  if (!listener.Flowing(10s)) {
    std::puts("speaker_latency: the recording of the server does not start");
    return 1;
  }
  const Figures bare = BareTrials(server, listener, trials);
  Report("a bare client, 5 ms buffer, after 0.3 s", bare);

  // As the program's start-up does, the speaker takes its setting and servers from the environment.
  crt::speaker::Configure(host::ReadHostEnvironment());
  // The program prepares the speaker while it waits for the key that starts the sound test.
  crt::speaker::Prepare();
  std::this_thread::sleep_for(300ms);
  std::printf("%-44s %6.1f ms\n", "the speaker's first tone, prepared", SpeakerTone(listener));
  const Figures streaming = Trials(trials, 300ms, [&] { return SpeakerTone(listener); });
  Report("the speaker after 0.3 s (stream running)", streaming);
  const Figures resumed = Trials(trials / 2, 1500ms, [&] { return SpeakerTone(listener); });
  Report("the speaker after 1.5 s (stream paused)", resumed);
  std::printf("%-44s %6.2f  %6.2f (running, paused)\n", "median against the bare client's",
              streaming.median / bare.median, resumed.median / bare.median);
  if (!privateServer) return 0;

  // Stalls of the server's protocol process, which only a server of this program's own may have.
  const std::chrono::milliseconds stalls[] = {300ms, 2000ms};
  for (const std::chrono::milliseconds stall : std::span(stalls).first(shortMode ? 1 : std::size(stalls))) {
    const Figures stalled = Trials(trials / 2, 0ms, [&] { return ToneAfterStall(*privateServer, listener, stall); });
    const std::string what = "the speaker after a " + std::to_string(stall.count()) + " ms stall";
    Report(what.c_str(), stalled);
    Report("  a fresh bare client after it", BareTrials(server, listener, trials / 2));
  }
  return 0;
}
