#pragma once
// The PC speaker: a square wave at the timer divisor's own frequency until stopped.
#include <cstdint>

namespace crt::speaker {

void StartTone(std::uint16_t hz);  // hz <= 18 ignored
void StopTone();

}  // namespace crt::speaker
