#include "platform/crt/speaker/speaker.h"

#include <atomic>
#include <memory>
#include <utility>

#include "platform/crt/speaker/console_speaker.h"
#include "platform/crt/speaker/pulse_output.h"
#include "platform/crt/speaker/pulse_servers.h"
#include "platform/crt/speaker/speaker_setting.h"
#include "platform/crt/speaker/tone_generator.h"
#include "platform/crt/speaker/wav_recorder.h"
#include "platform/host/host_environment.h"

namespace crt::speaker {

namespace {

// The output once made, for Restore, which the signal handlers run: null until then, and for
// silence.
std::atomic<ToneOutput*> restorable{nullptr};
static_assert(std::atomic<ToneOutput*>::is_always_lock_free, "Restore runs in signal handlers");

// The speaker as the facility's set-up configured it: where the tones go, which servers to try,
// the console to fall back on, and the output, made at the first tone or Prepare so that a run
// that never sounds loads nothing. The output is never destroyed, since its thread runs until the
// process ends. Used from the program's thread only.
class ConfiguredSpeaker {
 public:
  ConfiguredSpeaker(SpeakerSetting setting, host::HostEnvironment environment)
      : setting_(std::move(setting)), environment_(std::move(environment)) {}

  void UseConsole(int fd) { consoleFd_ = fd; }

  // Null for silence.
  ToneOutput* Output() {
    if (!made_) {
      output_ = MakeOutput().release();
      restorable.store(output_);
      made_ = true;
    }
    return output_;
  }

  void Prepare() {
    if (prepared_) return;
    if (ToneOutput* const out = Output()) out->Prepare();
    prepared_ = true;
  }

 private:
  std::unique_ptr<ToneOutput> MakeOutput() const {
    switch (setting_.mode) {
      case SpeakerMode::kOff:
        return nullptr;
      case SpeakerMode::kConsole:
        return ConsoleSpeaker::Probe(consoleFd_);
      case SpeakerMode::kWav:
        return std::make_unique<WavRecorder>(setting_.wavPath);
      case SpeakerMode::kSoundServer:
        break;
    }
    const PulseEnvironment env{host::TextOrNull(environment_.pulseServer),
                               host::TextOrNull(environment_.pulseRuntimePath),
                               host::TextOrNull(environment_.xdgRuntimeDir)};
    return std::make_unique<PulseOutput>(PulseServers(env), ConsoleSpeaker::Probe(consoleFd_));
  }

  const SpeakerSetting setting_;
  const host::HostEnvironment environment_;
  int consoleFd_ = -1;  // without the console's, its speaker is not tried
  bool made_ = false;
  ToneOutput* output_ = nullptr;
  bool prepared_ = false;
};

// Made by Configure; until then the speaker is silent.
std::optional<ConfiguredSpeaker> configured;

void Play(std::uint16_t divisor) {
  if (!configured) return;
  if (ToneOutput* const out = configured->Output()) out->Play(divisor);
}

}  // namespace

void StartTone(std::uint16_t hz) {
  const std::uint16_t divisor = DivisorFor(hz);
  if (divisor != 0) Play(divisor);
}

void StopTone() { Play(0); }

std::optional<std::string> Configure(const host::HostEnvironment& environment) {
  const std::optional<SpeakerSetting> setting = ParseSpeakerSetting(environment.speakerSetting);
  configured.emplace(setting.value_or(SpeakerSetting{SpeakerMode::kOff, {}}), environment);
  return setting ? std::nullopt : SpeakerSettingError(environment.speakerSetting);
}

void UseConsole(int fd) {
  if (configured) configured->UseConsole(fd);
}

void Prepare() {
  if (configured) configured->Prepare();
}

void Restore() {
  if (ToneOutput* const out = restorable.load()) out->Restore();
}

}  // namespace crt::speaker
