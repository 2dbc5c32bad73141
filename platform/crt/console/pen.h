#pragma once
// What the terminal is told about a cell's looks (its "pen"), in one colour depth, and the SGR
// sequence that changes only what differs.
#include <array>
#include <cstdint>
#include <string>

#include "platform/crt/console/settings.h"

namespace crt::console {

// With colours a pen is a foreground, a background and blink; without colours the attribute is
// shown as a monochrome adapter shows it: bright as bold, blue on black as underlined, black on
// light grey as reverse, and blink.
enum PenField { kForeground, kBackground, kBlink, kBold, kUnderline, kReverse, kPenFieldCount };
using Pen = std::array<std::int16_t, kPenFieldCount>;

// How a 16-colour terminal shows a bright foreground. xterm and most others take SGR 90-97 as the
// bright colours, whatever bold says. The Linux console takes bold as bright: its 90-97 set bold
// and 30-37, and the bold stays until SGR 22 or 0, so that 30-37 alone after them is still bright.
enum class BrightForeground { kAixterm, kBold };

// The terminal's own colours and no attributes: what SGR 0 leaves.
inline constexpr std::int16_t kDefaultColor = -1;
inline constexpr Pen kResetPen = {kDefaultColor, kDefaultColor, 0, 0, 0, 0};

class PenTable {
 public:
  explicit PenTable(ColorDepth depth, BrightForeground bright = BrightForeground::kAixterm);

  const Pen& pen(std::uint8_t attr) const { return pens_[attr]; }
  // Erasing (EL) fills with the background alone, so only such a blank can be erased.
  bool erasable(std::uint8_t attr) const;

  // Appends the SGR sequence that takes the terminal from `current` to `target`, changing only the
  // fields that differ, and updates `current`. Nothing when they agree.
  void AppendChange(Pen& current, const Pen& target, std::string& out) const;

 private:
  void AppendField(PenField field, int value, std::string& out) const;

  ColorDepth depth_;
  std::array<Pen, 256> pens_;
  std::array<int, 16> xtermColors_;  // the 256-colour index of each PC colour, in that depth
};

}  // namespace crt::console
