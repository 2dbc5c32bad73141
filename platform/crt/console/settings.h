#pragma once
// The console's set-up as pure functions of what the host says: the screen and colour settings,
// the terminal's own colour clues and size. The thin layer that asks the host is console.cpp.
#include <optional>
#include <string>
#include <string_view>

#include "platform/crt/console/terminal_size.h"
#include "platform/machine/screen_size.h"

namespace crt::console {

enum class ColorDepth { kNone, k16, k256, kTrueColor };

// A terminal that does not tell its size is taken for the PC's own screen.
inline constexpr Size kDefaultSize{machine::kDefaultColumns, machine::kDefaultRows};

// What the host says, gathered in one place. A null or empty text is a variable that is not set.
struct HostFacts {
  const char* screenSetting = nullptr;  // KALVINOR_SCREEN
  const char* colorSetting = nullptr;   // KALVINOR_COLOR
  const char* colorterm = nullptr;      // COLORTERM
  const char* noColor = nullptr;        // NO_COLOR
  const char* term = nullptr;           // TERM
  bool dvtm = false;                    // DVTM is set: a window of dvtm
  bool utf8Locale = false;              // the user's locale (LC_CTYPE) is UTF-8
  int terminfoColors = -1;              // terminfo "colors", -1 when unknown
  bool terminfoDirectColor = false;     // terminfo "RGB" or "Tc"
  bool terminalDirectColor = false;     // the terminal confirmed 24-bit colour when asked
  bool terminalIndexedColor = false;    // it showed that it keeps a 24-bit colour as one of 256
  Size terminal{0, 0};                  // the terminal's size, 0 when unknown
};

struct Setup {
  Size screen;
  ColorDepth depth;
};

// The set-up, or the message that says which setting is wrong.
struct SetupOrError {
  std::optional<Setup> setup;
  std::string error;
};
SetupOrError ResolveSetup(const HostFacts& facts);
// True when neither a setting nor the environment nor terminfo decides the colour depth, so that
// asking the terminal may.
bool DepthIsOpen(const HostFacts& facts);

// "COLSxROWS", both within the screen's limits.
std::optional<Size> ParseScreenSetting(std::string_view text);
// "truecolor", "256", "16" or "none".
std::optional<ColorDepth> ParseColorSetting(std::string_view text);

}  // namespace crt::console
