#pragma once
// The platform's settings are environment variables, read with the host's others, once
// (host_environment.h). An empty one counts as unset, as with any variable that a user clears by
// `NAME=`; one that cannot be read is named in its message with its control bytes made visible, so
// that the message shows what was typed and never acts on the terminal.
#include <string>
#include <string_view>

namespace host {

// The text with each byte that a terminal would act on, or that is no UTF-8 character, written
// as an escape: ESC as \e, other controls, DEL, C1 characters and stray bytes as \xNN, and the
// backslash itself as \\.
std::string VisibleText(std::string_view text);

// "NAME=VALUE: expected WHAT", the value made visible.
std::string SettingError(std::string_view name, std::string_view value, std::string_view expected);

}  // namespace host
