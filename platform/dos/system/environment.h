#pragma once
// The environment as the old system shows it.
#include <functional>
#include <string>
#include <string_view>

namespace dos::system {

// A host directory list ("/usr/bin:/bin") in the old system's form: each directory's old-system
// path, joined by ";". Empty entries, and directories whose old form would hold a ";" and so
// split the list, are left out.
std::string OldFormOfPathList(std::string_view hostList,
                              const std::function<std::string(std::string_view)>& oldFormOfDirectory);

}  // namespace dos::system
