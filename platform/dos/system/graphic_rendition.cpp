#include "platform/dos/system/graphic_rendition.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/machine/text_attribute.h"
#include "platform/machine/vga_palette.h"

namespace dos::system {
namespace {

constexpr std::uint8_t kUnderlineColour = 1;  // as a colour screen shows the underline attribute
constexpr int kAnsiColorCount = 16;
constexpr int kLargestPart = 255;

// Graphic renditions.
enum : int {
  kReset = 0,
  kBold = 1,
  kUnderline = 4,
  kBlinking = 5,
  kReverse = 7,
  kConcealed = 8,
  kFirstForeground = 30,
  kExtendedForeground = 38,
  kDefaultForeground = 39,
  kFirstBackground = 40,
  kExtendedBackground = 48,
  kDefaultBackground = 49,
  kFirstBrightForeground = 90,
  kFirstBrightBackground = 100,
};
constexpr int kColorsOfAForm = 8;
// The kinds of colour that follow 38 or 48: a number of the 256 colours, or red, green and blue.
constexpr int kIndexedColour = 5;
constexpr int kDirectColour = 2;
// The fields after a colon-joined 2 either are red, green and blue, or (ITU T.416) a colour space
// first.
constexpr std::size_t kPartsAlone = 3;
constexpr std::size_t kPartsAfterColourSpace = 4;

constexpr bool InForm(int value, int first) { return value >= first && value < first + kColorsOfAForm; }

// The PC colour nearest to a PC colour among the first `count`: itself, or for a bright colour on
// a background, which holds none, the nearest of the eight there.
int NearestOf(int pcColour, int count) {
  return machine::NearestPcColor(machine::kVgaPalette[static_cast<std::size_t>(pcColour)], count);
}

// The PC colour that a colour number of a 256-colour terminal stands for, among the first `count`.
std::optional<int> ColourOfIndex(int index, int count) {
  if (index < 0 || index > machine::kLastXtermColor) return std::nullopt;
  if (index < kAnsiColorCount) return NearestOf(machine::PcColorOfAnsi(index), count);
  return machine::NearestPcColor(machine::XtermColorRgb(index), count);
}

std::optional<int> ColourOfParts(std::span<const int> parts, int count) {
  for (const int part : parts) {
    if (part < 0 || part > kLargestPart) return std::nullopt;
  }
  const machine::Rgb rgb{static_cast<std::uint8_t>(parts[0]), static_cast<std::uint8_t>(parts[1]),
                         static_cast<std::uint8_t>(parts[2])};
  return machine::NearestPcColor(rgb, count);
}

// A colour of the kind `kind` from the numbers after it (as many as it takes, or more after a
// colour space); nothing when they do not make one.
std::optional<int> ExtendedColour(int kind, std::span<const int> numbers, int count) {
  if (kind == kIndexedColour && !numbers.empty()) return ColourOfIndex(numbers[0], count);
  if (kind == kDirectColour && numbers.size() >= kPartsAlone) return ColourOfParts(numbers.first(kPartsAlone), count);
  return std::nullopt;
}

// One parameter: its number and the numbers joined to it by colons.
struct Parameter {
  int value;
  std::vector<int> joined;
};

std::vector<Parameter> ParametersOf(const host::ControlParameters& fields) {
  std::vector<Parameter> parameters;
  for (std::size_t i = 0; i < fields.FieldCount(); ++i) {
    const std::span<const host::ControlNumber> parts = fields.SubFields(i);
    Parameter& parameter = parameters.emplace_back(Parameter{DriverValue(parts.front()), {}});
    for (const host::ControlNumber& joined : parts.subspan(1)) parameter.joined.push_back(DriverValue(joined));
  }
  if (parameters.empty()) parameters.push_back({kReset, {}});
  return parameters;
}

// The colour of 38 or 48 at `at` and how many parameters it takes: its sub-parameters
// ("38:5:196", "38:2:255:128:0", "38:2::255:128:0") or the parameters after it ("38;5;196",
// "38;2;255;128;0"). Numbers that make no colour are passed over, never read as renditions.
std::pair<std::optional<int>, std::size_t> ExtendedColourAt(const std::vector<Parameter>& parameters, std::size_t at,
                                                            int count) {
  const std::vector<int>& joined = parameters[at].joined;
  if (!joined.empty()) {
    const std::span<const int> numbers = std::span(joined).subspan(1);
    const bool colourSpaceFirst = joined[0] == kDirectColour && numbers.size() >= kPartsAfterColourSpace;
    return {ExtendedColour(joined[0], colourSpaceFirst ? numbers.subspan(1) : numbers, count), 1};
  }
  std::vector<int> after;
  for (std::size_t i = at + 1; i < parameters.size(); ++i) after.push_back(parameters[i].value);
  if (after.empty()) return {std::nullopt, 1};
  const int kind = after[0];
  const std::size_t taken = kind == kIndexedColour ? 1 : kind == kDirectColour ? kPartsAlone : 0;
  const std::size_t extent = 2 + taken;  // 38 or 48, the kind and its numbers
  return {ExtendedColour(kind, std::span(after).subspan(1), count), std::min(extent, parameters.size() - at)};
}

}  // namespace

int DriverValue(const host::ControlNumber& number) {
  const unsigned value = number.Or(0);
  return value <= static_cast<unsigned>(std::numeric_limits<int>::max()) ? static_cast<int>(value) : 0;
}

Rendition RenditionOf(std::uint8_t normalAttribute) {
  Rendition rendition;
  rendition.foreground = static_cast<std::uint8_t>(machine::ForegroundColorOf(normalAttribute));
  rendition.background = static_cast<std::uint8_t>(machine::BackgroundOf(normalAttribute));
  rendition.bold = (normalAttribute & machine::kIntensityBit) != 0;
  rendition.blink = (normalAttribute & machine::kBlinkBit) != 0;
  return rendition;
}

void SelectGraphicRendition(const host::ControlParameters& fields, std::uint8_t normalAttribute, Rendition& rendition) {
  const std::vector<Parameter> parameters = ParametersOf(fields);
  const auto setForeground = [&rendition](int colour) {
    rendition.foreground = static_cast<std::uint8_t>(colour);
    rendition.underline = false;  // a colour of its own in place of the underline's
  };
  for (std::size_t i = 0; i < parameters.size();) {
    const int value = parameters[i].value;
    std::size_t taken = 1;
    if (value == kReset) {
      rendition = RenditionOf(normalAttribute);
    } else if (value == kBold) {
      rendition.bold = true;
    } else if (value == kUnderline) {
      rendition.underline = true;
    } else if (value == kBlinking) {
      rendition.blink = true;
    } else if (value == kReverse) {
      rendition.reverse = true;
    } else if (value == kConcealed) {
      rendition.concealed = true;
    } else if (InForm(value, kFirstForeground)) {
      setForeground(machine::PcColorOfAnsi(value - kFirstForeground));
    } else if (InForm(value, kFirstBrightForeground)) {
      setForeground(machine::PcColorOfAnsi(value - kFirstBrightForeground + kColorsOfAForm));
    } else if (InForm(value, kFirstBackground)) {
      rendition.background = static_cast<std::uint8_t>(machine::PcColorOfAnsi(value - kFirstBackground));
    } else if (InForm(value, kFirstBrightBackground)) {
      const int bright = machine::PcColorOfAnsi(value - kFirstBrightBackground + kColorsOfAForm);
      rendition.background = static_cast<std::uint8_t>(NearestOf(bright, machine::kBackgroundColorCount));
    } else if (value == kDefaultForeground) {
      rendition.foreground = static_cast<std::uint8_t>(machine::ForegroundColorOf(normalAttribute));
    } else if (value == kDefaultBackground) {
      rendition.background = static_cast<std::uint8_t>(machine::BackgroundOf(normalAttribute));
    } else if (value == kExtendedForeground || value == kExtendedBackground) {
      const bool foreground = value == kExtendedForeground;
      const auto [colour, extent] =
          ExtendedColourAt(parameters, i, foreground ? machine::kForegroundColorCount : machine::kBackgroundColorCount);
      taken = extent;
      if (colour && foreground) setForeground(*colour);
      if (colour && !foreground) rendition.background = static_cast<std::uint8_t>(*colour);
    }
    i += taken;
  }
}

std::uint8_t AttributeOf(const Rendition& rendition) {
  std::uint8_t foreground = rendition.underline ? kUnderlineColour : rendition.foreground;
  std::uint8_t background = rendition.background;
  if (rendition.reverse) {
    std::swap(foreground, background);
    background &= machine::kColorBits;  // a bright colour in the background half shows its dim form
  }
  if (rendition.concealed) foreground = background;
  return static_cast<std::uint8_t>(foreground | (rendition.bold ? machine::kIntensityBit : 0) |
                                   background << machine::kBackgroundShift |
                                   (rendition.blink ? machine::kBlinkBit : 0));
}

}  // namespace dos::system
