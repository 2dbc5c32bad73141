#pragma once
// A command tail as a host program's arguments.
#include <string>
#include <string_view>
#include <vector>

namespace dos::system {

// The words of the tail, split at blanks (spaces and tabs); runs of blanks and blanks at either
// end make no empty words.
std::vector<std::string> SplitTail(std::string_view tail);

}  // namespace dos::system
