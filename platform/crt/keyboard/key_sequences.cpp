#include "platform/crt/keyboard/key_sequences.h"

#include <algorithm>
#include <charconv>

namespace crt::keyboard {

namespace {

// One row per key and every modifier: the modifiers come from the sequence's parameter or from
// its folded variant. CSI and SS3 sequences share rows; a letter final's number is 1.
struct SequenceRow {
  char final;
  unsigned number;
  NamedKey key;
  Modifiers implied;
};
constexpr SequenceRow kSequences[] = {
    // final number key                  implied   where it comes from
    {'A',   1, NamedKey::kUp,            0},       // VT100 cursor keys, normal (CSI) and application (SS3)
    {'B',   1, NamedKey::kDown,          0},
    {'C',   1, NamedKey::kRight,         0},
    {'D',   1, NamedKey::kLeft,          0},
    {'H',   1, NamedKey::kHome,          0},       // xterm Home
    {'F',   1, NamedKey::kEnd,           0},       // xterm End
    {'P',   1, NamedKey::kF1,            0},       // VT100 PF1-PF4: F1-F4 on xterm, screen and tmux
    {'Q',   1, NamedKey::kF2,            0},
    {'R',   1, NamedKey::kF3,            0},
    {'S',   1, NamedKey::kF4,            0},
    {'Z',   1, NamedKey::kBackTab,       0},       // ECMA-48 CBT: Shift-Tab
    {'~',   1, NamedKey::kHome,          0},       // VT220 Find: Home on the Linux console, screen, tmux
    {'~',   2, NamedKey::kInsert,        0},       // VT220 Insert Here
    {'~',   3, NamedKey::kDelete,        0},       // VT220 Remove
    {'~',   4, NamedKey::kEnd,           0},       // VT220 Select: End on the Linux console, screen, tmux
    {'~',   5, NamedKey::kPageUp,        0},       // VT220 Prev Screen
    {'~',   6, NamedKey::kPageDown,      0},       // VT220 Next Screen
    {'~',   7, NamedKey::kHome,          0},       // rxvt Home
    {'~',   8, NamedKey::kEnd,           0},       // rxvt End
    {'~',  11, NamedKey::kF1,            0},       // rxvt and old xterm F1-F5
    {'~',  12, NamedKey::kF2,            0},
    {'~',  13, NamedKey::kF3,            0},
    {'~',  14, NamedKey::kF4,            0},
    {'~',  15, NamedKey::kF5,            0},
    {'~',  17, NamedKey::kF6,            0},       // VT220 F6-F10
    {'~',  18, NamedKey::kF7,            0},
    {'~',  19, NamedKey::kF8,            0},
    {'~',  20, NamedKey::kF9,            0},
    {'~',  21, NamedKey::kF10,           0},
    {'~',  23, NamedKey::kF11,           0},       // VT220 F11, F12
    {'~',  24, NamedKey::kF12,           0},
    {'~',  25, NamedKey::kF3,            kShift},  // VT220 F13-F20: the Linux console and rxvt send
    {'~',  26, NamedKey::kF4,            kShift},  // them for Shift-F3 to Shift-F10 (their Shift-F1
    {'~',  28, NamedKey::kF5,            kShift},  // and Shift-F2 are F11 and F12)
    {'~',  29, NamedKey::kF6,            kShift},
    {'~',  31, NamedKey::kF7,            kShift},
    {'~',  32, NamedKey::kF8,            kShift},
    {'~',  33, NamedKey::kF9,            kShift},
    {'~',  34, NamedKey::kF10,           kShift},
};

// Finals that stand for a row's final with modifiers held.
struct FinalFold {
  char variant;
  char final;
  Modifiers implied;
};
constexpr FinalFold kCsiFolds[] = {
    {'$', '~', kShift},          // rxvt: Shift with the editing and function keys
    {'^', '~', kCtrl},           // rxvt: Ctrl
    {'@', '~', kCtrl | kShift},  // rxvt: Ctrl and Shift
    {'a', 'A', kShift},          // rxvt: Shift with the cursor keys
    {'b', 'B', kShift},
    {'c', 'C', kShift},
    {'d', 'D', kShift},
};
constexpr FinalFold kSs3Folds[] = {
    {'a', 'A', kCtrl},  // rxvt: Ctrl with the cursor keys
    {'b', 'B', kCtrl},
    {'c', 'C', kCtrl},
    {'d', 'D', kCtrl},
};

constexpr char kCsi = '[';
constexpr char kSs3 = 'O';
constexpr char kLinuxFunctionKey = '[';  // the Linux console's F1-F5: ESC [ [ A to ESC [ [ E
constexpr unsigned kLinuxF1Number = 11;  // folded into the rxvt form, CSI 11~ to CSI 15~
constexpr unsigned kMaxNumber = 999;
constexpr unsigned kMaxModifierParameter = 16;

bool IsParameter(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number and the modifiers that a sequence's parameters give, once folded.
struct Folded {
  char final;
  unsigned number = 1;
  Modifiers modifiers = 0;
};

// A parameter field: empty for the default, else digits. Nothing when it holds anything else.
std::optional<unsigned> ParseField(std::string_view field, unsigned default_value) {
  if (field.empty()) return default_value;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size() || value > kMaxNumber) return std::nullopt;
  return value;
}

// Splits "number;modifier" (either may be missing); a lone field is the number unless
// lone_is_modifier. Nothing for private parameters, more fields or a modifier out of range.
std::optional<Folded> ParseParameters(std::string_view parameters, char final, bool lone_is_modifier) {
  Folded folded{final};
  const std::size_t separator = parameters.find(';');
  std::optional<unsigned> number = 1;
  std::optional<unsigned> modifier = 1;
  if (separator == std::string_view::npos) {
    (lone_is_modifier ? modifier : number) = ParseField(parameters, 1);
  } else {
    number = ParseField(parameters.substr(0, separator), 1);
    modifier = ParseField(parameters.substr(separator + 1), 1);
  }
  if (!number || !modifier || *modifier < 1 || *modifier > kMaxModifierParameter) return std::nullopt;
  folded.number = *number;
  folded.modifiers = static_cast<Modifiers>(*modifier - 1);
  return folded;
}

template <std::size_t N>
void FoldFinal(Folded& folded, const FinalFold (&folds)[N]) {
  for (const FinalFold& fold : folds) {
    if (fold.variant == folded.final) {
      folded.final = fold.final;
      folded.modifiers |= fold.implied;
      return;
    }
  }
}

std::optional<KeyPress> Lookup(const std::optional<Folded>& folded) {
  if (!folded) return std::nullopt;
  const auto* row = std::find_if(std::begin(kSequences), std::end(kSequences), [&](const SequenceRow& r) {
    return r.final == folded->final && r.number == folded->number;
  });
  if (row == std::end(kSequences)) return std::nullopt;
  return KeyPress{row->key, static_cast<Modifiers>(row->implied | folded->modifiers)};
}

SequenceMatch Complete(std::optional<KeyPress> press) { return {SequenceState::kComplete, press}; }
constexpr SequenceMatch kIncomplete{SequenceState::kIncomplete, std::nullopt};
constexpr SequenceMatch kBroken{SequenceState::kBroken, std::nullopt};

// ESC [ [ x: one byte after the second bracket.
SequenceMatch MatchLinuxFunctionKey(std::string_view body) {
  if (body.size() == 1) return kIncomplete;
  const char key = body[1];
  if (body.size() > 2 || !IsFinal(key)) return kBroken;
  if (key < 'A' || key > 'E') return Complete(std::nullopt);
  return Complete(Lookup(Folded{'~', kLinuxF1Number + static_cast<unsigned>(key - 'A')}));
}

// The bytes after ESC [: parameters, intermediates and a final byte (ECMA-48), where rxvt's
// '$' after plain digits is a final too.
SequenceMatch MatchCsi(std::string_view body) {
  if (body.empty()) return kIncomplete;
  if (body[0] == kLinuxFunctionKey) return MatchLinuxFunctionKey(body);
  bool plain_digits = true;
  bool intermediates = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    const bool last = i + 1 == body.size();
    const bool rxvt_shift = c == '$' && plain_digits && i > 0;
    if (IsFinal(c) || rxvt_shift) {
      if (!last) return kBroken;
      if (intermediates) return Complete(std::nullopt);
      std::optional<Folded> folded = ParseParameters(body.substr(0, i), c, false);
      if (folded) FoldFinal(*folded, kCsiFolds);
      return Complete(Lookup(folded));
    }
    if (IsParameter(c)) {
      plain_digits = plain_digits && IsDigit(c);
    } else if (IsIntermediate(c)) {
      intermediates = true;
    } else {
      return kBroken;
    }
  }
  return kIncomplete;
}

// The bytes after ESC O: a final byte, after modifier digits as some terminals send them
// (ESC O 5 P, ESC O 1 ; 5 P).
SequenceMatch MatchSs3(std::string_view body) {
  if (body.empty()) return kIncomplete;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (IsFinal(c)) {
      if (i + 1 != body.size()) return kBroken;
      if (c == '~') return Complete(std::nullopt);
      std::optional<Folded> folded = ParseParameters(body.substr(0, i), c, true);
      if (folded) FoldFinal(*folded, kSs3Folds);
      return Complete(Lookup(folded));
    }
    if (!IsDigit(c) && c != ';') return kBroken;
  }
  return kIncomplete;
}

}  // namespace

bool OpensSequence(char byte_after_esc) {
  return byte_after_esc == kCsi || byte_after_esc == kSs3 || byte_after_esc == kEsc;
}

SequenceMatch MatchSequence(std::string_view bytes) {
  const std::string_view body = bytes.substr(2);
  switch (bytes[1]) {
    case kCsi:
      return MatchCsi(body);
    case kSs3:
      return MatchSs3(body);
    default: {
      // Esc before a sequence: rxvt and PuTTY send Alt with a key that way.
      if (body.empty()) return kIncomplete;
      if (!OpensSequence(body[0]) || body[0] == kEsc) return kBroken;
      SequenceMatch match = MatchSequence(bytes.substr(1));
      if (match.press) match.press->modifiers |= kAlt;
      return match;
    }
  }
}

bool ContinuesSequence(char byte) { return IsParameter(byte) || IsIntermediate(byte); }
bool EndsSequence(char byte) { return IsFinal(byte); }

}  // namespace crt::keyboard
