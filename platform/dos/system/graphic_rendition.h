#pragma once
// What the parameters of a child's "select graphic rendition" sequence (CSI ... m) mean on the PC
// screen, as the old console driver showed them: the eight colours and their bright forms, the
// 256 colours and 24-bit colours as the nearest of the PC's, intensity, blink, reverse, concealed,
// and underline as a colour screen shows it.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace dos::system {

// One field of a sequence's parameters, 0 when it was left empty; `joined` when a colon joins it
// to the field before as a sub-parameter: "38:5:196" is one parameter of three fields, "38;5;196"
// three parameters of one field each.
struct ParameterField {
  int value = 0;
  bool joined = false;
};

// The fields of a sequence's parameter text, such as "38:5:196;1".
std::vector<ParameterField> ParameterFieldsOf(std::string_view text);

// The colours and renditions that make up a text attribute.
struct Rendition {
  std::uint8_t foreground = 0;  // a PC colour, 0-15
  std::uint8_t background = 0;  // a PC colour, 0-7
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool concealed = false;
  bool underline = false;
};

// The colours, intensity and blink of an attribute, nothing else: what a reset returns to.
Rendition RenditionOf(std::uint8_t normalAttribute);

// Applies one sequence's parameters in their order; no parameter at all is a reset. Reset and the
// default colours return to those of `normalAttribute`.
void SelectGraphicRendition(std::span<const ParameterField> fields, std::uint8_t normalAttribute, Rendition& rendition);

// The attribute byte that shows the rendition.
std::uint8_t AttributeOf(const Rendition& rendition);

}  // namespace dos::system
