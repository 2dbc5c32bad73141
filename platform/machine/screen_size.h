#pragma once
// The PC's text screen: the size it starts in, and the limits of its size. The BIOS data area
// keeps the last row's number in a byte and the window's corners are bytes, so a side is 1 to
// 256 characters.
#include <algorithm>

namespace machine {

inline constexpr int kDefaultColumns = 80;
inline constexpr int kDefaultRows = 25;
inline constexpr int kMinScreenSide = 1;
inline constexpr int kMaxScreenSide = 256;

// A side within the limits, the nearest one to a side that lies outside them.
constexpr int ClampScreenSide(int side) { return std::clamp(side, kMinScreenSide, kMaxScreenSide); }

}  // namespace machine
