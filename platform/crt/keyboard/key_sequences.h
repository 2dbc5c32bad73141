#pragma once
// The escape sequences that terminals send for keys: CSI and SS3 forms with their modifier
// parameters, and the variants of the Linux console and rxvt, folded into one table.
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/crt/keyboard/key_codes.h"

namespace crt::keyboard {

inline constexpr char kEsc = '\x1b';

// The longest sequence kept whole; the rest of a longer one is skipped up to its final byte.
inline constexpr std::size_t kMaxSequence = 32;

// How far bytes that begin with Esc have come as a sequence.
enum class SequenceState {
  kIncomplete,  // a proper prefix: further bytes may complete it
  kComplete,    // a whole sequence, known or not
  kBroken,      // the last byte cannot continue the bytes before it
};

struct SequenceMatch {
  SequenceState state;
  std::optional<KeyPress> press;  // the key of a complete sequence that this table knows
};

// True when Esc followed by the byte opens a sequence (CSI, SS3, or Esc before a sequence,
// which is Alt held with its key) rather than being Alt with a character.
bool OpensSequence(char byteAfterEsc);

// True when Esc followed by the byte opens a control string (OSC, DCS, APC, PM, SOS), which goes
// on up to its string terminator; Esc and the byte alone are Alt with that character.
bool OpensString(char byteAfterEsc);
// The byte that follows Esc in the 7-bit form of a C1 control (0x9B CSI is Esc [), if it is one.
std::optional<char> SevenBitFormOf(char32_t c1Control);

// Pre: bytes has at least two bytes, Esc and one for which OpensSequence is true.
SequenceMatch MatchSequence(std::string_view bytes);

// The key of bytes that the Esc wait cut short, where they stand for one by themselves.
std::optional<KeyPress> KeyOfUnfinished(std::string_view bytes);

// Parameter and intermediate bytes: while they come, a sequence too long to keep goes on.
bool ContinuesSequence(char byte);
// Final bytes: one ends a sequence.
bool EndsSequence(char byte);

}  // namespace crt::keyboard
