#pragma once
// The environment variables that the platform reads, read once, here, when it starts, and handed
// to each facility that uses them: no other part of the platform reads the environment, so every
// part sees the same values for the whole run. (The operating-system facility's view of the
// environment and a child's environment are the whole environment, handed on as it is.)
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The platform's settings.
inline constexpr std::string_view kScreenSetting = "KALVINOR_SCREEN";
inline constexpr std::string_view kColorSetting = "KALVINOR_COLOR";
inline constexpr std::string_view kSpeakerSetting = "KALVINOR_SPEAKER";
inline constexpr std::string_view kDriveSetting = "KALVINOR_DRIVES";
inline constexpr std::string_view kStateSetting = "KALVINOR_STATE";

struct HostEnvironment {
  // The platform's own settings; nothing when unset or empty (setting.h).
  std::optional<std::string> screenSetting;   // KALVINOR_SCREEN
  std::optional<std::string> colorSetting;    // KALVINOR_COLOR
  std::optional<std::string> speakerSetting;  // KALVINOR_SPEAKER
  std::optional<std::string> driveSetting;    // KALVINOR_DRIVES
  std::optional<std::string> stateSetting;    // KALVINOR_STATE
  // The host's variables, as they are set, an empty one included.
  std::optional<std::string> term;              // TERM
  std::optional<std::string> colorterm;         // COLORTERM
  std::optional<std::string> noColor;           // NO_COLOR
  std::optional<std::string> dvtm;              // DVTM: set in a window of dvtm
  std::optional<std::string> home;              // HOME
  std::optional<std::string> xdgRuntimeDir;     // XDG_RUNTIME_DIR
  std::optional<std::string> pulseServer;       // PULSE_SERVER
  std::optional<std::string> pulseRuntimePath;  // PULSE_RUNTIME_PATH
};

// The variables as the process has them now.
HostEnvironment ReadHostEnvironment();

// The text of a variable, or null when it is not set, for the interfaces that take C strings.
inline const char* TextOrNull(const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; }

}  // namespace host
