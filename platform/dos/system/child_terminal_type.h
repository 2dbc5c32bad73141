#pragma once
// The terminal type that a child is given: a terminfo entry of the program's own that describes
// exactly what ChildConsole acts on, so that full-screen programs draw inside the PC screen with
// nothing that the screen would show as glyphs.
#include <string>
#include <string_view>

namespace dos::system {

inline constexpr std::string_view kChildTerminalType = "kalvinor-pc";
// The type for a child when the entry cannot be provided: plain text, no sequences at all.
inline constexpr std::string_view kPlainTerminalType = "dumb";

// The entry in terminfo's compiled form.
std::string CompiledTerminalEntry();

// Writes the compiled entry into a terminfo directory (as its "k/kalvinor-pc") unless it is
// there already. False when it cannot be written.
bool ProvideTerminalEntry(const std::string& terminfoDirectory);

}  // namespace dos::system
