/*
 * Turns the setting's text into a mode by exact, case-sensitive comparison; the error message
 * comes from the same parse, so both agree on what is accepted.
 */
#include "platform/crt/speaker/speaker_setting.h"

#include "platform/host/host_environment.h"
#include "platform/host/setting.h"

namespace crt::speaker {

namespace {
constexpr std::string_view kWavPrefix = "wav:";
}  // namespace

std::optional<SpeakerSetting> ParseSpeakerSetting(std::optional<std::string_view> value) {
  const std::string_view text = value.value_or("");
  if (text.empty() || text == "on" || text == "auto") return SpeakerSetting{SpeakerMode::kSoundServer, {}};
  if (text == "off") return SpeakerSetting{SpeakerMode::kOff, {}};
  if (text == "console") return SpeakerSetting{SpeakerMode::kConsole, {}};
  // A bare "wav:" names no file and is refused, while "wav:a.wav" gives the path "a.wav".
  if (text.starts_with(kWavPrefix) && text.size() > kWavPrefix.size()) {
    return SpeakerSetting{SpeakerMode::kWav, std::string(text.substr(kWavPrefix.size()))};
  }
  return std::nullopt;
}

std::optional<std::string> SpeakerSettingError(std::optional<std::string_view> value) {
  if (ParseSpeakerSetting(value)) return std::nullopt;
  // An unset value has parsed as the sound server, so value holds text here.
  return host::SettingError(host::kSpeakerSetting, *value, "on, auto, console, off or wav:FILE");
}

}  // namespace crt::speaker
