#include "platform/crt/speaker/speaker.h"

#include <atomic>
#include <memory>

#include "platform/crt/speaker/console_speaker.h"
#include "platform/crt/speaker/pulse_output.h"
#include "platform/crt/speaker/pulse_servers.h"
#include "platform/crt/speaker/speaker_setting.h"
#include "platform/crt/speaker/tone_generator.h"
#include "platform/crt/speaker/wav_recorder.h"
#include "platform/host/host_environment.h"

namespace crt::speaker {

namespace {

// The output, made at the first call; null means silence. Never destroyed, since its thread runs
// until the process ends.
std::atomic<ToneOutput*> output{nullptr};
static_assert(std::atomic<ToneOutput*>::is_always_lock_free, "Restore runs in signal handlers");

int consoleFd = -1;  // the console's, from UseConsole

// Where the tones go, and which servers to try, from the environment as the platform read it.
struct Configuration {
  SpeakerSetting setting{SpeakerMode::kOff, {}};
  host::HostEnvironment environment;
};
Configuration configuration;  // from Configure, before the first tone

std::unique_ptr<ToneOutput> MakeOutput() {
  const SpeakerSetting& setting = configuration.setting;
  switch (setting.mode) {
    case SpeakerMode::kOff:
      return nullptr;
    case SpeakerMode::kConsole:
      return ConsoleSpeaker::Probe(consoleFd);
    case SpeakerMode::kWav:
      return std::make_unique<WavRecorder>(setting.wavPath);
    case SpeakerMode::kSoundServer:
      break;
  }
  const host::HostEnvironment& host = configuration.environment;
  const PulseEnvironment env{host::TextOrNull(host.pulseServer), host::TextOrNull(host.pulseRuntimePath),
                             host::TextOrNull(host.xdgRuntimeDir)};
  return std::make_unique<PulseOutput>(PulseServers(env), ConsoleSpeaker::Probe(consoleFd));
}

ToneOutput* Output() {
  static ToneOutput* const made = [] {
    ToneOutput* const madeOutput = MakeOutput().release();
    output.store(madeOutput);
    return madeOutput;
  }();
  return made;
}

void Play(std::uint16_t divisor) {
  if (ToneOutput* const out = Output()) out->Play(divisor);
}

}  // namespace

void StartTone(std::uint16_t hz) {
  const std::uint16_t divisor = DivisorFor(hz);
  if (divisor != 0) Play(divisor);
}

void StopTone() { Play(0); }

std::optional<std::string> Configure(const host::HostEnvironment& environment) {
  configuration.environment = environment;
  const std::optional<SpeakerSetting> setting = ParseSpeakerSetting(environment.speakerSetting);
  configuration.setting = setting.value_or(SpeakerSetting{SpeakerMode::kOff, {}});
  return setting ? std::nullopt : SpeakerSettingError(environment.speakerSetting);
}

void UseConsole(int fd) { consoleFd = fd; }

void Prepare() {
  static const bool prepared = [] {
    if (ToneOutput* const out = Output()) out->Prepare();
    return true;
  }();
  (void)prepared;
}

void Restore() {
  if (ToneOutput* const out = output.load()) out->Restore();
}

}  // namespace crt::speaker
