#pragma once
// Numbers as the parameters of control sequences write them: decimal digits, no sign. The
// renderer also weighs them, to choose the shortest sequence.
#include <string>

namespace crt::console {

// Pre: value >= 0.
void AppendNumber(int value, std::string& out);
int Digits(int value);

}  // namespace crt::console
