#pragma once
// The argument and environment vectors that exec and posix_spawn take.
#include <string>
#include <vector>

namespace host {

// Pointers into the texts, ended by a null pointer; valid while the texts are neither changed
// nor moved.
std::vector<char*> ExecVector(std::vector<std::string>& texts);

}  // namespace host
