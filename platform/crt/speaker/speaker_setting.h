#pragma once
// The speaker setting, KALVINOR_SPEAKER: where the tones go.
#include <string>

namespace crt::speaker {

enum class SpeakerMode {
  kSoundServer,  // unset, "", "on" or "auto": the sound server, else the console's speaker
  kOff,          // "off", and any value not understood: silence
  kConsole,      // "console": the Linux console's own speaker
  kWav,          // "wav:FILE": a WAV recording of every tone and silence, in real time
};

struct SpeakerSetting {
  SpeakerMode mode = SpeakerMode::kSoundServer;
  std::string wavPath;  // for kWav
};

// value is the variable's value, or nullptr when it is not set.
SpeakerSetting ParseSpeakerSetting(const char* value);

}  // namespace crt::speaker
