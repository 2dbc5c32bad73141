#pragma once
// The PC's 16 text colours as a terminal is told them, in each colour depth.
#include "platform/machine/vga_palette.h"

namespace crt::console {

using machine::kVgaPalette;
using machine::Rgb;

// The ANSI colour number (0-15: 0-7 normal, 8-15 bright) that stands for a PC colour.
inline int AnsiColor(int pcColor) { return machine::AnsiColorOfPc(pcColor); }

// The xterm 256-colour index (16-255: the 6x6x6 cube and the grey ramp, whose colours every such
// terminal agrees on) nearest to the colour.
int NearestXtermColor(Rgb color);

}  // namespace crt::console
