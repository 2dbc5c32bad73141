#include "platform/crt/keyboard/key_decoder.h"

#include <utility>

#include "platform/crt/keyboard/key_sequences.h"
#include "platform/host/cp437.h"

namespace crt::keyboard {

namespace {

constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kDel = 0x7F;
constexpr std::uint8_t kFirstNonAscii = 0x80;
constexpr std::uint8_t kLastC1 = 0x9F;  // C1 controls, as UTF-8
// Raw C1 bytes that open a sequence, as terminals in 8-bit mode send keys; other bytes of 0x80 to
// 0x9F are stray UTF-8 continuation bytes, dropped as invalid.
constexpr std::uint8_t kRawCsi = 0x9B;
constexpr std::uint8_t kRawSs3 = 0x8F;
constexpr Key kBackspace = Character(8);  // terminals send DEL or BS for it
constexpr char kBs = '\b';
constexpr Key kCtrlBackspace = Character(127);
constexpr Key kEscKey = Character(27);
constexpr Key kAltEsc = Extended(1);
// Esc \ is ST after a control string; CAN and SUB cancel a sequence.
constexpr char kStringTerminator = '\\';
constexpr std::uint8_t kCancel = 0x18;
constexpr std::uint8_t kSubstitute = 0x1A;

// The key that an ASCII byte stands for as terminals send it without a keyboard protocol.
KeyPress PressOfByte(std::uint8_t byte) {
  constexpr std::uint8_t kControlOffset = 0x40;  // Ctrl-A is 1: '@' + 1
  switch (byte) {
    case kDel:
    case '\b':
      return {NamedKey::kBackspace, 0};
    case '\t':
      return {NamedKey::kTab, 0};
    case '\r':
    case '\n':
      return {NamedKey::kEnter, 0};
    default:
      if (byte < 0x20) {
        const char32_t key = static_cast<char32_t>(byte + kControlOffset);
        return {NamedKey::kCharacter, kCtrl, key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key};
      }
      return {NamedKey::kCharacter, 0, byte};
  }
}

// Esc before a key: Alt held with it (Alt-Q, Alt-Backspace, Alt-Enter, Alt-/). A key without an
// Alt code gives Esc and the key itself, so that nothing typed is lost.
void AddAltWith(char character, std::vector<Key>& keys) {
  const auto byte = static_cast<std::uint8_t>(character);
  KeyPress press = PressOfByte(byte);
  press.modifiers |= kAlt;
  if (const std::optional<Key> alt = KeyFor(press)) {
    keys.push_back(*alt);
  } else {
    keys.push_back(kEscKey);
    keys.push_back(byte == kNul ? kCtrlAt : Character(byte));
  }
}

// The bytes after Esc that open a sequence or a control string; Esc and any other byte is Alt
// with that key.
bool OpensSomething(std::uint8_t byteAfterEsc) {
  constexpr std::string_view kIntroducers = "[OP]X^_";  // CSI, SS3, DCS, OSC, SOS, PM, APC
  return kIntroducers.find(static_cast<char>(byteAfterEsc)) != std::string_view::npos;
}

// Bytes that no key's sequence holds: one cuts the sequence short and is read afresh. CAN and
// SUB are left to the framer, which cancels the sequence with them.
bool CutsShort(std::uint8_t byte) {
  return byte == static_cast<std::uint8_t>(kEsc) || (byte < 0x20 && byte != kCancel && byte != kSubstitute) ||
         byte == kDel || byte >= kFirstNonAscii;
}

constexpr std::string_view kEscEsc = "\x1b\x1b";

}  // namespace

Decoded KeyDecoder::Step::Finish() && {
  const Outcome outcome = !keys.empty() ? Outcome::kKeys : dropped ? Outcome::kDropped : Outcome::kNeedMore;
  return {outcome, std::move(keys)};
}

KeyDecoder::KeyDecoder(TerminalKeys terminalKeys, bool bsIsCtrlBackspace)
    : terminalKeys_(std::move(terminalKeys)),
      bsIsCtrlBackspace_(bsIsCtrlBackspace),
      framer_({.eightBitControls = true, .ss3Parameters = true}) {
  sequence_.reserve(kMaxSequence);
}

Decoded KeyDecoder::Feed(std::uint8_t byte) {
  Step step;
  Take(byte, step);
  return std::move(step).Finish();
}

Decoded KeyDecoder::TimePassed() {
  using Place = host::ControlFramer::Place;
  Step step;
  if (std::exchange(stringEnded_, false) || utf8_.Pending()) step.dropped = true;
  utf8_.Reset();
  const Place place = framer_.place();
  if (tail_ == Tail::kX10Mouse && tailBytes_ == 0) {
    AddPress(kCtrlDelete, step);  // st's Ctrl-Del, no mouse report after it
    Forget();
  } else if (tail_ == Tail::kKeyString) {
    Resolve(sequence_, step);
    Forget();
  } else if (tail_ != Tail::kNone) {
    step.dropped = true;
    Forget();
  } else if ((place == Place::kString && sequence_.size() == 2) ||
             (place == Place::kSequence && !committed_ &&
              (sequence_.size() <= kEscEsc.size() || ExactKeyString(sequence_)))) {
    Resolve(sequence_, step);
    Forget();
  } else if (place == Place::kSequence && !committed_) {
    committed_ = true;
    sequence_.clear();
    step.dropped = true;
  }
  return std::move(step).Finish();
}

bool KeyDecoder::Pending() const {
  using Place = host::ControlFramer::Place;
  const Place place = framer_.place();
  return stringEnded_ || utf8_.Pending() || tail_ != Tail::kNone ||
         (place == Place::kString && sequence_.size() == 2) || (place == Place::kSequence && !committed_);
}

std::size_t KeyDecoder::PendingBytes() const { return sequence_.size(); }

void KeyDecoder::Forget() {
  framer_.Reset();
  sequence_.clear();
  overflowed_ = committed_ = false;
  tail_ = Tail::kNone;
  tailBytes_ = 0;
}

void KeyDecoder::Take(std::uint8_t byte, Step& step) {
  using Place = host::ControlFramer::Place;
  if (std::exchange(stringEnded_, false)) {
    if (byte == static_cast<std::uint8_t>(kStringTerminator)) return;  // ST: Esc and backslash
    framer_.Feed(static_cast<std::uint8_t>(kEsc));
    sequence_.push_back(kEsc);
    return TakeInSequence(byte, step);
  }
  if (tail_ != Tail::kNone) return TakeTail(byte, step);
  if (framer_.place() == Place::kString) return TakeInString(byte, step);
  if (framer_.place() == Place::kSequence) return TakeInSequence(byte, step);
  if (!utf8_.Pending() && (byte == kRawCsi || byte == kRawSs3)) return TakeC1(byte, step);
  if (utf8_.Pending() || byte >= kFirstNonAscii) return TakeUtf8(byte, step);
  switch (byte) {
    case static_cast<std::uint8_t>(kEsc):
      framer_.Feed(byte);
      sequence_.push_back(kEsc);
      return;
    case kNul:
      step.keys.push_back(kCtrlAt);
      return;
    case static_cast<std::uint8_t>(kBs):
      step.keys.push_back(bsIsCtrlBackspace_ ? kCtrlBackspace : Character(byte));
      return;
    case kDel:
      step.keys.push_back(kBackspace);
      return;
    default:
      step.keys.push_back(Character(byte));
  }
}

void KeyDecoder::TakeUtf8(std::uint8_t byte, Step& step) {
  switch (utf8_.Feed(byte)) {
    case Utf8Decoder::Result::kCharacter: {
      const char32_t character = utf8_.Character();
      if (character >= kFirstNonAscii && character <= kLastC1)
        return TakeC1(static_cast<std::uint8_t>(character), step);
      const std::optional<std::uint8_t> code = host::cp437::FromUnicode(character);
      if (code && *code != 0) {
        step.keys.push_back(Character(*code));
      } else {
        step.dropped = true;
      }
      return;
    }
    case Utf8Decoder::Result::kNeedMore:
      return;
    case Utf8Decoder::Result::kInvalid:
      step.dropped = true;
      return;
    case Utf8Decoder::Result::kBroken:
      step.dropped = true;
      Take(byte, step);
      return;
  }
}

// A C1 control, raw or as UTF-8, is no key, and no terminal sends keys that way: a sequence that
// it opens goes whole, up to its final byte or its string terminator.
void KeyDecoder::TakeC1(std::uint8_t control, Step& step) {
  framer_.Feed(control);
  if (framer_.place() == host::ControlFramer::Place::kGround) {
    step.dropped = true;
  } else {
    committed_ = true;
  }
}

// A control string goes whole; only Esc and an opener with nothing after them are Alt with it.
void KeyDecoder::TakeInString(std::uint8_t byte, Step& step) {
  if (framer_.Feed(byte) == host::ControlFramer::Step::kOpen) {
    sequence_.clear();
    return;
  }
  step.dropped = true;
  Forget();
  // Esc that does not make ST ends the string all the same, and begins what follows.
  if (byte == static_cast<std::uint8_t>(kEsc)) stringEnded_ = true;
}

// The byte after a lone Esc (or after Esc Esc, Alt before a sequence).
void KeyDecoder::TakeAfterEsc(std::uint8_t byte, Step& step) {
  const std::string_view held = sequence_;
  if (held == kEscEsc && byte != '[' && byte != 'O') {
    step.keys.push_back(kAltEsc);
    Forget();
    return Take(byte, step);
  }
  if (held.size() == 1 && byte == static_cast<std::uint8_t>(kEsc)) {
    sequence_.push_back(kEsc);
    return;
  }
  if (held.size() == 1 && byte >= kFirstNonAscii) return CutShort(byte, step);
  const std::string pair = std::string(held) + static_cast<char>(byte);
  if (held.size() == 1 && !OpensSomething(byte)) {
    const KeyStringMatch plain = FindKeyString(terminalKeys_.plain, pair);
    const KeyStringMatch modified = FindKeyString(terminalKeys_.modified, pair);
    if (plain.longer || modified.longer) {
      sequence_ = pair;
      return HoldForKeyString();
    }
    if (const std::optional<Key> key = ExactKeyString(pair)) {
      step.keys.push_back(*key);
    } else {
      AddAltWith(static_cast<char>(byte), step.keys);
    }
    Forget();
    return;
  }
  sequence_.push_back(static_cast<char>(byte));
  framer_.Feed(byte);
}

void KeyDecoder::TakeInSequence(std::uint8_t byte, Step& step) {
  using FramerStep = host::ControlFramer::Step;
  if (committed_) {
    if (CutsShort(byte)) {
      step.dropped = true;
      Forget();
      return Take(byte, step);
    }
    if (framer_.Feed(byte) != FramerStep::kOpen) {
      step.dropped = true;
      Forget();
    }
    return;
  }
  if (sequence_.size() == 1 || sequence_ == kEscEsc) return TakeAfterEsc(byte, step);
  if (CutsShort(byte)) return CutShort(byte, step);
  if (sequence_.size() < kMaxSequence) {
    sequence_.push_back(static_cast<char>(byte));
  } else {
    overflowed_ = true;
  }
  const KeyStringMatch plain = FindKeyString(terminalKeys_.plain, sequence_);
  const KeyStringMatch modified = FindKeyString(terminalKeys_.modified, sequence_);
  if (!overflowed_ && plain.exact && !plain.longer && !modified.longer) {
    step.keys.push_back(*plain.exact);
    Forget();
    return;
  }
  switch (framer_.Feed(byte)) {
    case FramerStep::kSequence:
      return Finish(framer_.sequence(), plain.longer || modified.longer, step);
    case FramerStep::kOpen:
      if (framer_.OpenKind() == host::ControlKind::kCsi &&
          IsRxvtShiftKey(framer_.OpenParameters(), framer_.OpenIntermediates())) {
        AddPress(CsiKey(framer_.OpenParameters(), framer_.OpenIntermediates(), 0), step);
        Forget();
      }
      return;
    default:
      step.dropped = true;  // cancelled, or malformed up to its final byte
      Forget();
      return;
  }
}

// A sequence ended by its final byte: the key it stands for, or nothing (dropped whole). The
// Linux console's function keys and X10 mouse reports still take bytes after it.
void KeyDecoder::Finish(const host::ControlSequence& sequence, bool keyStringGoesOn, Step& step) {
  const bool bare = sequence.parameters.empty() && sequence.intermediates.empty();
  std::optional<KeyPress> press;
  if (sequence.truncated || overflowed_) {
    step.dropped = true;
    Forget();
    return;
  }
  if (sequence.kind == host::ControlKind::kCsi && bare && sequence.final == kLinuxFunctionKeyFinal) {
    tail_ = Tail::kLinuxFunctionKey;
    return;
  }
  if (sequence.kind == host::ControlKind::kCsi && bare && sequence.final == kX10MouseFinal) {
    tail_ = Tail::kX10Mouse;
    return;
  }
  if (sequence.kind == host::ControlKind::kCsi)
    press = CsiKey(sequence.parameters, sequence.intermediates, sequence.final);
  if (sequence.kind == host::ControlKind::kSs3)
    press = Ss3Key(sequence.parameters, sequence.intermediates, sequence.final);
  if (press && sequence_.starts_with(kEscEsc)) press->modifiers |= kAlt;  // rxvt, PuTTY: Alt with the key
  // A terminal's own string may still follow; a known key is taken at once all the same.
  if (!press && keyStringGoesOn) return HoldForKeyString();
  if (press) {
    AddPress(press, step);
  } else if (const std::optional<Key> key = ExactKeyString(sequence_)) {
    step.keys.push_back(*key);
  } else {
    step.dropped = true;  // an unknown sequence goes whole
  }
  Forget();
}

void KeyDecoder::HoldForKeyString() {
  framer_.Reset();
  tail_ = Tail::kKeyString;
}

void KeyDecoder::TakeTail(std::uint8_t byte, Step& step) {
  if (tail_ == Tail::kKeyString) return TakeInKeyString(byte, step);
  if (tail_ == Tail::kX10Mouse) {
    // The report's bytes are the button and the position, each 32 and more: anything at all.
    if (++tailBytes_ == kX10MouseBytes) {
      step.dropped = true;
      Forget();
    }
    return;
  }
  if (byte < 0x40 || byte > 0x7E) return CutShort(byte, step);
  AddPress(LinuxFunctionKey(static_cast<char>(byte)), step);
  Forget();
}

// A terminal's own key string that goes on where the grammar has no more: matched as it comes,
// and where it stops matching, what was held is resolved and the byte read afresh.
void KeyDecoder::TakeInKeyString(std::uint8_t byte, Step& step) {
  if (sequence_.size() == kMaxSequence) return CutShort(byte, step);
  const std::string bytes = sequence_ + static_cast<char>(byte);
  const KeyStringMatch plain = FindKeyString(terminalKeys_.plain, bytes);
  const KeyStringMatch modified = FindKeyString(terminalKeys_.modified, bytes);
  if (plain.longer || modified.longer) {
    sequence_ = bytes;
    return;
  }
  if (const std::optional<Key> key = plain.exact ? plain.exact : modified.exact) {
    step.keys.push_back(*key);
    Forget();
    return;
  }
  CutShort(byte, step);
}

// A key that the PC has a code for; nothing for others, such as Ctrl-1.
void KeyDecoder::AddPress(std::optional<KeyPress> press, Step& step) const {
  const std::optional<Key> key = press ? KeyFor(*press) : std::nullopt;
  if (key) {
    step.keys.push_back(*key);
  } else {
    step.dropped = true;
  }
}

// A byte that cannot continue the pending sequence: what was held is resolved as the timeout
// would, and the byte is read afresh.
void KeyDecoder::CutShort(std::uint8_t byte, Step& step) {
  const std::string held = sequence_;
  Forget();
  Resolve(held, step);
  Take(byte, step);
}

void KeyDecoder::Resolve(std::string_view held, Step& step) const {
  if (held.empty()) return;
  if (const std::optional<Key> key = ExactKeyString(held)) {
    step.keys.push_back(*key);
  } else if (held.size() == 1) {
    step.keys.push_back(kEscKey);
  } else if (held == kEscEsc) {
    step.keys.push_back(kAltEsc);
  } else if (held.size() == 2) {
    // Alt-[ and Alt-O too: Esc and the opener alone are more likely that than a split sequence.
    AddAltWith(held[1], step.keys);
  } else {
    step.dropped = true;  // an unfinished sequence goes whole
  }
}

std::optional<Key> KeyDecoder::ExactKeyString(std::string_view bytes) const {
  if (const std::optional<Key> key = FindKeyString(terminalKeys_.plain, bytes).exact) return key;
  return FindKeyString(terminalKeys_.modified, bytes).exact;
}

}  // namespace crt::keyboard
