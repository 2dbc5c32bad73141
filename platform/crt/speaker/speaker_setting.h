#pragma once
// The speaker setting, KALVINOR_SPEAKER: where the tones go.
#include <optional>
#include <string>
#include <string_view>

namespace crt::speaker {

enum class SpeakerMode {
  kSoundServer,  // unset, "", "on" or "auto": the sound server, else the console's speaker
  kOff,          // "off": silence
  kConsole,      // "console": the Linux console's own speaker
  kWav,          // "wav:FILE": a WAV recording of every tone and silence, in real time
};

struct SpeakerSetting {
  SpeakerMode mode = SpeakerMode::kSoundServer;
  std::string wavPath;  // for kWav
};

// value is the variable's value, or nothing when it is unset or empty. Nothing for a value that
// is not understood.
std::optional<SpeakerSetting> ParseSpeakerSetting(std::optional<std::string_view> value);

// The one-line message for a value that is not understood; nothing for one that is.
std::optional<std::string> SpeakerSettingError(std::optional<std::string_view> value);

}  // namespace crt::speaker
