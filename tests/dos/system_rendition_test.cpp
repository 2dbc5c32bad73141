// A child's graphic renditions as PC attributes: the eight colours and their bright forms, the 256
// colours and 24-bit colours as the nearest PC colour, in both the ";" and the ":" forms, and the
// renditions around them; and the palette that the nearest colour is found in.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "platform/dos/system/graphic_rendition.h"
#include "platform/machine/vga_palette.h"

namespace {

constexpr std::uint8_t kNormal = 0x07;  // light grey on black

std::uint8_t AttributeAfter(std::string_view parameters) {
  dos::system::Rendition rendition = dos::system::RenditionOf(kNormal);
  dos::system::SelectGraphicRendition(host::ControlParameters::Read(parameters), kNormal, rendition);
  return dos::system::AttributeOf(rendition);
}

TEST(GraphicRendition, ColoursOfEveryFormAsPcAttributes) {
  const struct {
    const char* parameters;
    std::uint8_t attribute;
  } cases[] = {
      // 256 colours: the cube and the grey ramp as the nearest PC colour, the first 16 as ANSI's.
      {"38;5;196", 0x04},  // #FF0000: red (#AA0000) is nearer than light red (#FF5555)
      {"38:5:196", 0x04},
      {"38;5;226", 0x0E},  // #FFFF00: yellow
      {"38;5;21", 0x01},   // #0000FF: blue
      {"38;5;240", 0x08},  // #585858: dark grey
      {"38;5;9", 0x0C},    // ANSI bright red: light red
      {"38;5;4", 0x01},    // ANSI blue: PC blue
      // 24-bit colours, with and without T.416's colour space.
      {"38;2;255;128;0", 0x06},  // as near brown as light red: the lower number
      {"38:2:255:128:0", 0x06},
      {"38:2::255:128:0", 0x06},
      {"38;2;0;170;170", 0x03},    // exactly cyan
      {"38;2;250;250;250", 0x0F},  // white
      // Backgrounds: only the eight colours that the attribute's background holds.
      {"48;5;196", 0x47},
      {"48:5:196", 0x47},
      {"48;2;255;255;255", 0x77},  // white shows as light grey
      {"48;5;15", 0x77},           // bright white too
      {"48;2;0;0;170", 0x17},
      // The bright forms.
      {"91", 0x0C},
      {"97", 0x0F},
      {"90", 0x08},
      // A bright background as the nearest of the eight: light blue blue, light red and dark grey
      // brown (#AA5500 is nearer to #FF5555 and #555555 than red and black are), yellow light grey.
      {"104", 0x17},
      {"101", 0x67},
      {"48;5;9", 0x67},
      {"103", 0x77},
      {"100", 0x67},
      {"107", 0x77},
      // Renditions before and after an extended colour are read as renditions.
      {"38;5;196;1", 0x0C},
      {"1;38;2;0;0;170", 0x09},
      {"38:5:196;1", 0x0C},
      {"38;5;21;48;5;196", 0x41},
      {"38;5;196;0", 0x07},
      {"38;5;196;7", 0x40},  // reverse: red behind black
      {"91;7", 0x40},        // a bright colour reversed into the background shows dim
      {"4;38;5;196", 0x04},  // a colour in place of the underline's
      {"38;5;196;4", 0x01},  // underline shows as blue
      {"38;5;196;39", 0x07},
      {"41;49", 0x07},
      // Numbers that make no colour are passed over, never read as renditions.
      {"38;5;300;1", 0x0F},
      {"38;2;256;0;0", 0x07},
      {"38;2;1;1", 0x07},
      {"38;5", 0x07},
      {"38", 0x07},
      {"38;7;1", 0x0F},  // an unknown kind takes itself alone
      {"38:9:1;5", 0x87},
      // The eight colours and the renditions that were there before.
      {"1;31", 0x0C},
      {"5;44", 0x97},
      {"7", 0x70},
      {"", 0x07},
      {"31;;1", 0x0F},  // an empty field is 0, a reset
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AttributeAfter(c.parameters), c.attribute) << "CSI " << c.parameters << " m";
  }
}

// Each PC colour is its own nearest, the background's half only among the first eight; the cube
// and the ramp have the colours that 256-colour terminals agree on.
TEST(VgaPalette, NearestColoursAndTheTerminalsColours) {
  for (int pc = 0; pc < machine::kForegroundColorCount; ++pc) {
    const machine::Rgb rgb = machine::kVgaPalette[static_cast<std::size_t>(pc)];
    EXPECT_EQ(machine::NearestPcColor(rgb, machine::kForegroundColorCount), pc);
    if (pc < machine::kBackgroundColorCount) {
      EXPECT_EQ(machine::NearestPcColor(rgb, machine::kBackgroundColorCount), pc);
    } else {
      EXPECT_LT(machine::NearestPcColor(rgb, machine::kBackgroundColorCount), machine::kBackgroundColorCount);
    }
  }
  const struct {
    int index;
    machine::Rgb rgb;
  } terminalColours[] = {
      {16, {0, 0, 0}},        {21, {0, 0, 255}}, {196, {255, 0, 0}},     {208, {255, 135, 0}},
      {231, {255, 255, 255}}, {232, {8, 8, 8}},  {255, {238, 238, 238}},
  };
  for (const auto& c : terminalColours) {
    const machine::Rgb rgb = machine::XtermColorRgb(c.index);
    EXPECT_EQ((std::array{rgb.red, rgb.green, rgb.blue}), (std::array{c.rgb.red, c.rgb.green, c.rgb.blue})) << c.index;
  }
}

}  // namespace
