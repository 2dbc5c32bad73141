/*
 * Turns the facts gathered from the host into a screen size and a colour depth, asking the host
 * nothing itself. ResolveSetup starts from what the terminal's clues give and lets each setting
 * that is present replace its own half; one that does not parse ends it with a message and no
 * setup. DepthIsOpen runs the same detection to tell whether answers from the terminal could still
 * change the depth.
 */
#include "platform/crt/console/settings.h"

#include <array>
#include <charconv>
#include <utility>

#include "platform/host/setting.h"

namespace crt::console {
namespace {

constexpr int kColorsFor256 = 256;

constexpr std::array<std::pair<std::string_view, ColorDepth>, 4> kColorSettings = {{
    {"truecolor", ColorDepth::kTrueColor},
    {"256", ColorDepth::k256},
    {"16", ColorDepth::k16},
    {"none", ColorDepth::kNone},
}};

// A whole decimal number that is a screen side, nothing else.
std::optional<int> ParseSide(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that is no digit, so "80a" leaves stop short of end,
  // and a number too large for int comes back as an error. A side out of range is refused, not
  // clamped: the clamp only shows whether the value would change.
  if (text.empty() || error != std::errc{} || stop != end || value != machine::ClampScreenSide(value)) {
    return std::nullopt;
  }
  return value;
}

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

// Without a setting: the terminal's own clues, the most telling first. NO_COLOR (set and not
// empty) is the common way to ask every program for no colours at all.
ColorDepth DetectDepth(const HostFacts& facts) {
  if (IsSet(facts.noColor)) return ColorDepth::kNone;
  if (facts.colorterm != nullptr) {
    const std::string_view colorterm = facts.colorterm;
    if (colorterm == "truecolor" || colorterm == "24bit") return ColorDepth::kTrueColor;
  }
  if (facts.terminfoDirectColor || facts.terminalDirectColor) return ColorDepth::kTrueColor;
  // Unknown terminfo colours are -1 and fail the comparison, so a terminal that gives no clue ends
  // at 16.
  if (facts.terminfoColors >= kColorsFor256 || facts.terminalIndexedColor) return ColorDepth::k256;
  return ColorDepth::k16;
}

// A terminal larger than the emulated screen can be shows the largest one; the rest stays unused.
Size ScreenFromTerminal(Size terminal) {
  // One unknown side discards both: 120 by 0 gives the default size, not a mix.
  if (terminal.columns <= 0 || terminal.rows <= 0) return kDefaultSize;
  return {machine::ClampScreenSide(terminal.columns), machine::ClampScreenSide(terminal.rows)};
}

}  // namespace

std::optional<Size> ParseScreenSetting(std::string_view text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<int> columns = ParseSide(text.substr(0, x));
  // Only the first x divides, so in "80x25x2" the rows are "25x2", which ParseSide refuses.
  const std::optional<int> rows = ParseSide(text.substr(x + 1));
  if (!columns || !rows) return std::nullopt;
  return Size{*columns, *rows};
}

std::optional<ColorDepth> ParseColorSetting(std::string_view text) {
  for (const auto& [name, depth] : kColorSettings) {
    if (text == name) return depth;
  }
  return std::nullopt;
}

bool DepthIsOpen(const HostFacts& facts) {
  // A detected depth of 256 is still open, since the terminal may yet confirm 24-bit colour.
  return !IsSet(facts.colorSetting) && !IsSet(facts.noColor) && DetectDepth(facts) != ColorDepth::kTrueColor;
}

SetupOrError ResolveSetup(const HostFacts& facts) {
  Setup setup{ScreenFromTerminal(facts.terminal), DetectDepth(facts)};
  if (IsSet(facts.screenSetting)) {
    const std::optional<Size> size = ParseScreenSetting(facts.screenSetting);
    if (!size) {
      return {std::nullopt, host::SettingError("KALVINOR_SCREEN", facts.screenSetting,
                                               "COLSxROWS, for example " + std::to_string(machine::kDefaultColumns) +
                                                   "x" + std::to_string(machine::kDefaultRows) + ", each from " +
                                                   std::to_string(machine::kMinScreenSide) + " to " +
                                                   std::to_string(machine::kMaxScreenSide))};
    }
    setup.screen = *size;
  }
  // This wins over NO_COLOR as well: "256" here with NO_COLOR=1 gives k256.
  if (IsSet(facts.colorSetting)) {
    const std::optional<ColorDepth> depth = ParseColorSetting(facts.colorSetting);
    if (!depth) {
      return {std::nullopt, host::SettingError("KALVINOR_COLOR", facts.colorSetting, "truecolor, 256, 16 or none")};
    }
    setup.depth = *depth;
  }
  return {setup, {}};
}

}  // namespace crt::console
