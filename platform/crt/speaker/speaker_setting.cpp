#include "platform/crt/speaker/speaker_setting.h"

#include <string_view>

namespace crt::speaker {

namespace {
constexpr std::string_view kWavPrefix = "wav:";
}  // namespace

SpeakerSetting ParseSpeakerSetting(const char* value) {
  const std::string_view text = value != nullptr ? value : "";
  if (text.empty() || text == "on" || text == "auto") return {SpeakerMode::kSoundServer, {}};
  if (text == "console") return {SpeakerMode::kConsole, {}};
  if (text.starts_with(kWavPrefix) && text.size() > kWavPrefix.size()) {
    return {SpeakerMode::kWav, std::string(text.substr(kWavPrefix.size()))};
  }
  // A value that is not understood (a typing error) stays quiet rather than surprising anyone
  // with sound: the screen cannot carry a message while the program runs.
  return {SpeakerMode::kOff, {}};
}

}  // namespace crt::speaker
