#pragma once
// The PC's text attribute byte, as video memory holds it beside each character: bits 0-3 the
// foreground colour (bit 3 its intensity), bits 4-6 the background colour, bit 7 blink.
#include <cstdint>

namespace machine {

inline constexpr std::uint8_t kForegroundBits = 0x0F;
inline constexpr std::uint8_t kColorBits = 0x07;  // one of the eight colours, its intensity left out
inline constexpr std::uint8_t kIntensityBit = 0x08;
inline constexpr std::uint8_t kBackgroundBits = 0x70;  // in place: the background colour times 16
inline constexpr int kBackgroundShift = 4;
inline constexpr std::uint8_t kBackgroundColors = 0x07;  // the background colour, shifted down
inline constexpr std::uint8_t kBlinkBit = 0x80;
// What the screen starts with, and what a blank cell holds.
inline constexpr std::uint8_t kLightGreyOnBlack = 0x07;

constexpr int ForegroundColorOf(int attr) { return attr & kColorBits; }
constexpr int BackgroundOf(int attr) { return (attr >> kBackgroundShift) & kBackgroundColors; }
constexpr std::uint8_t WithBackground(std::uint8_t attr, int color) {
  return static_cast<std::uint8_t>((attr & ~kBackgroundBits) | (color & kBackgroundColors) << kBackgroundShift);
}

}  // namespace machine
