#include "platform/crt/speaker/speaker.h"

#include <atomic>
#include <cstdlib>
#include <memory>

#include "platform/crt/speaker/console_speaker.h"
#include "platform/crt/speaker/pulse_output.h"
#include "platform/crt/speaker/pulse_servers.h"
#include "platform/crt/speaker/speaker_setting.h"
#include "platform/crt/speaker/tone_generator.h"
#include "platform/crt/speaker/wav_recorder.h"
#include "platform/host/setting.h"

namespace crt::speaker {

namespace {

// The output, made at the first call; null means silence. Never destroyed, since its thread runs
// until the process ends.
std::atomic<ToneOutput*> output{nullptr};
static_assert(std::atomic<ToneOutput*>::is_always_lock_free, "Restore runs in signal handlers");

int consoleFd = -1;  // the console's, from UseConsole

std::unique_ptr<ToneOutput> MakeOutput() {
  const SpeakerSetting setting =
      ParseSpeakerSetting(host::ReadSetting(kSpeakerSetting)).value_or(SpeakerSetting{SpeakerMode::kOff, {}});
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
  const PulseEnvironment env{std::getenv("PULSE_SERVER"), std::getenv("PULSE_RUNTIME_PATH"),
                             std::getenv("XDG_RUNTIME_DIR")};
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

std::optional<std::string> SettingError() { return SpeakerSettingError(host::ReadSetting(kSpeakerSetting)); }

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
