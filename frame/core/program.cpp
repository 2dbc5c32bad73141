// The program-wide variables and channels, set by start-up.
#include "frame/core/program.h"

std::int16_t screenWidth = 80;
std::int16_t screenHeight = 25;
bool inputPiping = false;
bool outputPiping = false;
rt::TextChannel ConsoleOut;
