#include "platform/crt/console/pen.h"

#include "platform/crt/console/decimal.h"
#include "platform/crt/console/palette.h"
#include "platform/machine/text_attribute.h"

namespace crt::console {
namespace {

constexpr int kMonoUnderline = 0x01;  // blue on black, as the monochrome adapter underlines
constexpr int kMonoReverse = 0x70;    // a light grey background, as it shows reverse video

// SGR parameters (ECMA-48 8.3.117), switching on and off.
struct Switch {
  int on;
  int off;
};
constexpr Switch kBlinkSgr{5, 25};
constexpr Switch kBoldSgr{1, 22};
constexpr Switch kUnderlineSgr{4, 24};
constexpr Switch kReverseSgr{7, 27};
constexpr int kAnsiForeground = 30;
constexpr int kAnsiBrightForeground = 90;
constexpr int kAnsiBackground = 40;
constexpr int kAnsiBrightBackground = 100;
constexpr int kBrightAnsi = 8;

// The order of the fields within one SGR: the attributes before the colours, since some terminals
// (Emacs' term) take a 22 or 25 that follows the colours as a reset of them too.
constexpr PenField kSgrOrder[] = {kBlink, kBold, kUnderline, kReverse, kForeground, kBackground};

Pen ColorPen(int attr) {
  Pen pen = kResetPen;
  pen[kForeground] = static_cast<std::int16_t>(attr & machine::kForegroundBits);
  pen[kBackground] = static_cast<std::int16_t>(machine::BackgroundOf(attr));
  pen[kBlink] = (attr & machine::kBlinkBit) != 0;
  return pen;
}

Pen MonoPen(int attr) {
  Pen pen = kResetPen;
  pen[kBold] = (attr & machine::kIntensityBit) != 0;
  pen[kUnderline] = (attr & 0x77) == kMonoUnderline;
  pen[kReverse] = (attr & kMonoReverse) == kMonoReverse;
  pen[kBlink] = (attr & machine::kBlinkBit) != 0;
  return pen;
}

// Where bold is what brightens, the pen holds what the terminal holds: the colour without its
// intensity, and bold for it, so that a dim colour after a bright one ends the bold.
Pen BoldBrightPen(int attr) {
  Pen pen = ColorPen(attr & ~machine::kIntensityBit);
  pen[kBold] = (attr & machine::kIntensityBit) != 0;
  return pen;
}

}  // namespace

PenTable::PenTable(ColorDepth depth, BrightForeground bright) : depth_(depth), pens_{}, xtermColors_{} {
  // Only the 256-colour depth names its colours by index, and searching for them is a good part of
  // start-up.
  for (std::size_t color = 0; depth == ColorDepth::k256 && color < xtermColors_.size(); ++color) {
    xtermColors_[color] = NearestXtermColor(kVgaPalette[color]);
  }
  const bool brightByBold = depth == ColorDepth::k16 && bright == BrightForeground::kBold;
  for (std::size_t attr = 0; attr < pens_.size(); ++attr) {
    const int value = static_cast<int>(attr);
    pens_[attr] = depth == ColorDepth::kNone ? MonoPen(value) : brightByBold ? BoldBrightPen(value) : ColorPen(value);
  }
}

bool PenTable::erasable(std::uint8_t attr) const {
  const Pen& shown = pens_[attr];
  return shown[kUnderline] == 0 && shown[kReverse] == 0;
}

void PenTable::AppendChange(Pen& current, const Pen& target, std::string& out) const {
  const std::size_t start = out.size();
  for (const PenField field : kSgrOrder) {
    if (current[field] == target[field]) continue;
    out += out.size() == start ? "\x1b[" : ";";
    AppendField(field, target[field], out);
    current[field] = target[field];
  }
  if (out.size() != start) out += 'm';
}

void PenTable::AppendField(PenField field, int value, std::string& out) const {
  const auto appendSwitch = [&](Switch sgr) { AppendNumber(value != 0 ? sgr.on : sgr.off, out); };
  switch (field) {
    case kBlink:
      return appendSwitch(kBlinkSgr);
    case kBold:
      return appendSwitch(kBoldSgr);
    case kUnderline:
      return appendSwitch(kUnderlineSgr);
    case kReverse:
      return appendSwitch(kReverseSgr);
    case kForeground:
    case kBackground:
      break;
    case kPenFieldCount:
      return;
  }
  const bool foreground = field == kForeground;
  switch (depth_) {
    case ColorDepth::kTrueColor: {
      // SGR 38;2 / 48;2: direct colour (ITU T.416, as xterm takes it).
      const Rgb rgb = kVgaPalette[static_cast<std::size_t>(value)];
      out += foreground ? "38;2;" : "48;2;";
      AppendNumber(rgb.red, out);
      out += ';';
      AppendNumber(rgb.green, out);
      out += ';';
      AppendNumber(rgb.blue, out);
      return;
    }
    case ColorDepth::k256:
      // SGR 38;5 / 48;5: xterm's 256-colour palette.
      out += foreground ? "38;5;" : "48;5;";
      AppendNumber(xtermColors_[static_cast<std::size_t>(value)], out);
      return;
    case ColorDepth::k16: {
      // SGR 30-37 / 40-47, and aixterm's bright 90-97 / 100-107.
      const int ansi = AnsiColor(value);
      const bool bright = ansi >= kBrightAnsi;
      const int base = foreground ? (bright ? kAnsiBrightForeground : kAnsiForeground)
                                  : (bright ? kAnsiBrightBackground : kAnsiBackground);
      AppendNumber(base + ansi % kBrightAnsi, out);
      return;
    }
    case ColorDepth::kNone:
      return;
  }
}

}  // namespace crt::console
