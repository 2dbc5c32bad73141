#include "platform/crt/keyboard/key_sequences.h"

#include <algorithm>

#include "platform/host/control_sequence.h"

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
// clang-format off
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
    {'Z',   1, NamedKey::kTab,           kShift},  // ECMA-48 CBT: Shift-Tab
    {'E',   1, NamedKey::kKeypadCenter,  0},       // xterm and kitty: the keypad's 5 (Begin)
    {'j',   1, NamedKey::kKeypadStar,    0},       // VT100 application keypad, as SS3
    {'k',   1, NamedKey::kKeypadPlus,    0},
    {'m',   1, NamedKey::kKeypadMinus,   0},
    {'o',   1, NamedKey::kKeypadSlash,   0},
    {'M',   1, NamedKey::kKeypadEnter,   0},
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
    {'h',   4, NamedKey::kInsert,        0},       // st without keypad transmit mode: Insert
    {'l',   4, NamedKey::kInsert,        kShift},  // Shift-Ins
    {'J',   1, NamedKey::kEnd,           kCtrl},   // Ctrl-End
    {'J',   2, NamedKey::kHome,          kShift},  // Shift-Home
    {'K',   1, NamedKey::kEnd,           kShift},  // Shift-End
    {'K',   2, NamedKey::kDelete,        kShift},  // Shift-Del
    {'L',   1, NamedKey::kInsert,        kCtrl},   // Ctrl-Ins
};
// clang-format on

// st without keypad transmit mode sends Delete as CSI P, which is F1 under kitty's keyboard
// protocol: F1 it stays, and st, kept in keypad transmit mode, sends CSI 3 ~ for Delete. (Its
// Ctrl-Del, CSI M, is told from a mouse report by the decoder: key_sequences.h.)

// Finals that stand for a row's final with modifiers held.
struct FinalFold {
  char variant;
  char final;
  Modifiers implied;
};
// clang-format off
constexpr FinalFold kCsiFolds[] = {
    {'$', '~', kShift},          // rxvt: Shift with the editing and function keys
    {'^', '~', kCtrl},           // rxvt: Ctrl
    {'@', '~', kCtrl | kShift},  // rxvt: Ctrl and Shift
    {'a', 'A', kShift},          // rxvt: Shift with the cursor keys
    {'b', 'B', kShift},
    {'c', 'C', kShift},
    {'d', 'D', kShift},
};
// clang-format on
constexpr FinalFold kSs3Folds[] = {
    {'a', 'A', kCtrl},  // rxvt: Ctrl with the cursor keys
    {'b', 'B', kCtrl},
    {'c', 'C', kCtrl},
    {'d', 'D', kCtrl},
};

// kitty's codes for the keypad's keys, reported apart from the main keys' under its protocol.
struct KeypadCode {
  unsigned code;
  NamedKey key;
  char character;  // of a key that types one: NamedKey::kCharacter
};
// clang-format off
constexpr KeypadCode kKittyKeypad[] = {
    {57399, NamedKey::kCharacter, '0'},   {57400, NamedKey::kCharacter, '1'},
    {57401, NamedKey::kCharacter, '2'},   {57402, NamedKey::kCharacter, '3'},
    {57403, NamedKey::kCharacter, '4'},   {57404, NamedKey::kCharacter, '5'},
    {57405, NamedKey::kCharacter, '6'},   {57406, NamedKey::kCharacter, '7'},
    {57407, NamedKey::kCharacter, '8'},   {57408, NamedKey::kCharacter, '9'},
    {57409, NamedKey::kCharacter, '.'},   {57410, NamedKey::kKeypadSlash, 0},
    {57411, NamedKey::kKeypadStar, 0},    {57412, NamedKey::kKeypadMinus, 0},
    {57413, NamedKey::kKeypadPlus, 0},    {57414, NamedKey::kKeypadEnter, 0},
    {57415, NamedKey::kCharacter, '='},   {57416, NamedKey::kCharacter, ','},
    {57417, NamedKey::kLeft, 0},          {57418, NamedKey::kRight, 0},
    {57419, NamedKey::kUp, 0},            {57420, NamedKey::kDown, 0},
    {57421, NamedKey::kPageUp, 0},        {57422, NamedKey::kPageDown, 0},
    {57423, NamedKey::kHome, 0},          {57424, NamedKey::kEnd, 0},
    {57425, NamedKey::kInsert, 0},        {57426, NamedKey::kDelete, 0},
    {57427, NamedKey::kKeypadCenter, 0},
};
// clang-format on
// kitty's codes for keys that the PC lacks (F13 on, media and modifier keys) begin here, in
// Unicode's private use area; they are no key.
constexpr unsigned kFirstKittyFunctionalCode = 57344;
constexpr unsigned kLastKittyFunctionalCode = 63743;

constexpr unsigned kLinuxF1Number = 11;  // the Linux console's F1-F5, folded into rxvt's CSI 11~ to 15~
constexpr std::string_view kRxvtShift = "$";
constexpr char kKittyFinal = 'u';          // kitty (and xterm's formatOtherKeys): CSI key;mod u
constexpr char kCursorReportFinal = 'R';   // CPR: CSI row ; column R, as F3 with modifiers
constexpr unsigned kModifyOtherKeys = 27;  // xterm's modifyOtherKeys: CSI 27;mod;key~
constexpr unsigned kMaxNumber = 0x10FFFF;  // a character's code at most
// kitty counts up to eight modifiers; the PC knows the lowest four (Shift, Alt, Ctrl, Meta),
// and the Caps Lock and Num Lock bits among the others change no code.
constexpr unsigned kMaxModifierParameter = 256;
constexpr std::size_t kMaxFields = 3;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A sequence's parameters as keys have them: each field the first of its ':' sub-fields; nothing
// for private parameters, more fields than any key has, or a field that is not a number.
std::optional<host::ControlParameters> KeyFields(std::string_view parameters) {
  host::ControlParameters fields = host::ControlParameters::Read(parameters);
  if (fields.marker() != 0 || fields.FieldCount() > kMaxFields) return std::nullopt;
  for (std::size_t i = 0; i < fields.FieldCount(); ++i) {
    const host::ControlNumber field = fields.Field(i);
    if (field.kind == host::ControlNumber::Kind::kMalformed || field.Or(0) > kMaxNumber) return std::nullopt;
  }
  return fields;
}

std::optional<Modifiers> ModifiersOf(unsigned parameter) {
  if (parameter < 1 || parameter > kMaxModifierParameter) return std::nullopt;
  return static_cast<Modifiers>((parameter - 1) & kAllModifiers);
}

// The number and the modifiers that a sequence's parameters give, once folded.
struct Folded {
  char final;
  unsigned number = 1;
  Modifiers modifiers = 0;
};

// "number;modifier" (either may be missing); a lone field is the number unless
// loneIsModifier.
std::optional<Folded> NumberAndModifier(const host::ControlParameters& fields, char final, bool loneIsModifier) {
  unsigned number = 1;
  unsigned modifier = 1;
  if (fields.FieldCount() == 2) {
    number = fields.FieldOr(0, 1);
    modifier = fields.FieldOr(1, 1);
  } else if (fields.FieldCount() > 2) {
    return std::nullopt;
  } else {
    (loneIsModifier ? modifier : number) = fields.FieldOr(0, 1);
  }
  const std::optional<Modifiers> modifiers = ModifiersOf(modifier);
  if (!modifiers) return std::nullopt;
  return Folded{final, number, *modifiers};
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

// A key reported by its character's code (or kitty's code for a keypad key) and modifiers.
std::optional<KeyPress> CharacterPress(unsigned code, unsigned modifierParameter) {
  const std::optional<Modifiers> modifiers = ModifiersOf(modifierParameter);
  if (!modifiers) return std::nullopt;
  for (const KeypadCode& keypad : kKittyKeypad) {
    if (keypad.code == code) return KeyPress{keypad.key, *modifiers, static_cast<char32_t>(keypad.character)};
  }
  if (code >= kFirstKittyFunctionalCode && code <= kLastKittyFunctionalCode) return std::nullopt;
  return KeyPress{NamedKey::kCharacter, *modifiers, static_cast<char32_t>(code)};
}

bool PlainDigits(std::string_view parameters) {
  return !parameters.empty() && std::all_of(parameters.begin(), parameters.end(), IsDigit);
}

// A whole CSI sequence without intermediates: its parameters and its final byte.
std::optional<KeyPress> CsiPress(std::string_view parameters, char final) {
  const std::optional<host::ControlParameters> fields = KeyFields(parameters);
  if (!fields) return std::nullopt;
  if (final == kKittyFinal) {
    if (fields->Field(0).kind != host::ControlNumber::Kind::kNumber) return std::nullopt;
    return CharacterPress(fields->Field(0).value, fields->FieldOr(1, 1));
  }
  if (final == '~' && fields->FieldCount() == 3 && fields->FieldOr(0, 0) == kModifyOtherKeys) {
    if (fields->Field(2).kind != host::ControlNumber::Kind::kNumber) return std::nullopt;
    return CharacterPress(fields->Field(2).value, fields->FieldOr(1, 1));
  }
  // A cursor position report of the first cell, dvtm's answer to any report request, may come
  // after start-up has stopped waiting: no key, since F3 never spells out the modifier 1.
  if (final == kCursorReportFinal && fields->FieldCount() == 2 && fields->FieldOr(0, 0) == 1 &&
      fields->FieldOr(1, 0) == 1) {
    return std::nullopt;
  }
  std::optional<Folded> folded = NumberAndModifier(*fields, final, false);
  if (folded) FoldFinal(*folded, kCsiFolds);
  return Lookup(folded);
}

}  // namespace

bool IsRxvtShiftKey(std::string_view parameters, std::string_view intermediates) {
  return intermediates == kRxvtShift && PlainDigits(parameters);
}

std::optional<KeyPress> CsiKey(std::string_view parameters, std::string_view intermediates, char final) {
  if (IsRxvtShiftKey(parameters, intermediates)) return CsiPress(parameters, kRxvtShift.front());
  if (!intermediates.empty()) return std::nullopt;
  return CsiPress(parameters, final);
}

std::optional<KeyPress> Ss3Key(std::string_view parameters, std::string_view intermediates, char final) {
  if (!intermediates.empty() || final == '~') return std::nullopt;
  if (!std::all_of(parameters.begin(), parameters.end(), [](char c) { return IsDigit(c) || c == ';'; })) {
    return std::nullopt;
  }
  const std::optional<host::ControlParameters> fields = KeyFields(parameters);
  std::optional<Folded> folded;
  if (fields) folded = NumberAndModifier(*fields, final, true);
  if (folded) FoldFinal(*folded, kSs3Folds);
  return Lookup(folded);
}

std::optional<KeyPress> LinuxFunctionKey(char key) {
  if (key < 'A' || key > 'E') return std::nullopt;
  return Lookup(Folded{'~', kLinuxF1Number + static_cast<unsigned>(key - 'A')});
}

}  // namespace crt::keyboard
