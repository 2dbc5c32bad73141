#pragma once
// The escape sequences that terminals send for keys: CSI and SS3 forms with their modifier
// parameters, and the variants of the Linux console and rxvt, folded into one table. The framer
// (platform/host/control_framer.h) finds where each sequence ends; these tables say which key it
// is.
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/crt/keyboard/key_codes.h"

namespace crt::keyboard {

inline constexpr char kEsc = '\x1b';

// The longest sequence kept whole; the rest of a longer one is skipped up to its final byte.
inline constexpr std::size_t kMaxSequence = 32;

// The key of a whole CSI sequence, none where it is no key this table knows.
std::optional<KeyPress> CsiKey(std::string_view parameters, std::string_view intermediates, char final);
// The key of a whole SS3 sequence with its modifier digits, as some terminals send them
// (ESC O 5 P, ESC O 1 ; 5 D).
std::optional<KeyPress> Ss3Key(std::string_view parameters, std::string_view intermediates, char final);
// rxvt's Shift with the editing and function keys ends in '$', an intermediate byte: a sequence
// of plain digits and that byte is whole without a final.
bool IsRxvtShiftKey(std::string_view parameters, std::string_view intermediates);

// The Linux console's F1-F5 are ESC [ [ A to ESC [ [ E: the byte after the second bracket, which
// the framer takes as a CSI's final. None for a byte that names no key.
std::optional<KeyPress> LinuxFunctionKey(char key);
inline constexpr char kLinuxFunctionKeyFinal = '[';

// CSI M opens an X10 mouse report of three bytes of any value; alone it is st's Ctrl-Del.
inline constexpr char kX10MouseFinal = 'M';
inline constexpr std::size_t kX10MouseBytes = 3;
inline constexpr KeyPress kCtrlDelete = {NamedKey::kDelete, kCtrl};

}  // namespace crt::keyboard
