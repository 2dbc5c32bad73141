#include "platform/crt/keyboard/key_decoder.h"

#include <utility>

#include "platform/crt/keyboard/key_sequences.h"
#include "platform/host/cp437.h"

namespace crt::keyboard {

namespace {

constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kDel = 0x7F;
constexpr std::uint8_t kFirstNonAscii = 0x80;
// Raw C1 bytes that open a sequence; other bytes of 0x80 to 0x9F are stray UTF-8 continuation
// bytes, dropped as invalid.
constexpr std::uint8_t kRawCsi = 0x9B;
constexpr std::uint8_t kRawSs3 = 0x8F;
constexpr Key kBackspace = Character(8);  // terminals send DEL or BS for it
constexpr char kBs = '\b';
constexpr Key kCtrlBackspace = Character(127);
constexpr Key kEscKey = Character(27);
constexpr Key kAltEsc = Extended(1);
// What ends a control string: BEL (xterm's OSC), Esc \ (ST), and CAN and SUB, which cancel it.
constexpr char kBel = '\a';
constexpr char kStringTerminator = '\\';
constexpr char kCancel = '\x18';
constexpr char kSubstitute = '\x1a';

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

// What the held bytes are as a sequence, the terminal's own strings left aside.
SequenceMatch Classify(std::string_view bytes) {
  if (OpensSequence(bytes[1])) return MatchSequence(bytes);
  if (bytes.size() == 2 && OpensString(bytes[1])) return {SequenceState::kIncomplete, std::nullopt};
  if (bytes.size() == 2 && static_cast<std::uint8_t>(bytes[1]) < kFirstNonAscii) {
    return {SequenceState::kComplete, std::nullopt};
  }
  return {SequenceState::kBroken, std::nullopt};
}

}  // namespace

Decoded KeyDecoder::Step::Finish() && {
  const Outcome outcome = !keys.empty() ? Outcome::kKeys : dropped ? Outcome::kDropped : Outcome::kNeedMore;
  return {outcome, std::move(keys)};
}

KeyDecoder::KeyDecoder(TerminalKeys terminalKeys, bool bsIsCtrlBackspace)
    : terminalKeys_(std::move(terminalKeys)), bsIsCtrlBackspace_(bsIsCtrlBackspace) {
  sequence_.reserve(kMaxSequence);
}

Decoded KeyDecoder::Feed(std::uint8_t byte) {
  Step step;
  Take(byte, step);
  return std::move(step).Finish();
}

Decoded KeyDecoder::TimePassed() {
  Step step;
  if (skipping_ || inString_ || utf8_.Pending()) step.dropped = true;
  skipping_ = false;
  inString_ = false;
  stringEscape_ = false;
  utf8_.Reset();
  const std::string held = std::exchange(sequence_, {});
  sequence_.reserve(kMaxSequence);
  Resolve(held, step);
  return std::move(step).Finish();
}

bool KeyDecoder::Pending() const { return skipping_ || inString_ || utf8_.Pending() || !sequence_.empty(); }

std::size_t KeyDecoder::PendingBytes() const { return sequence_.size(); }

void KeyDecoder::Take(std::uint8_t byte, Step& step) {
  const char c = static_cast<char>(byte);
  if (inString_) return TakeInString(c, step);
  if (skipping_) {
    if (ContinuesSequence(c)) return;
    skipping_ = false;
    step.dropped = true;
    if (EndsSequence(c)) return;
  }
  if (!sequence_.empty()) return TakeInSequence(c, step);
  if (!utf8_.Pending() && (byte == kRawCsi || byte == kRawSs3)) return TakeC1(byte, step);
  if (utf8_.Pending() || byte >= kFirstNonAscii) return TakeUtf8(byte, step);
  switch (byte) {
    case static_cast<std::uint8_t>(kEsc):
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
      if (SevenBitFormOf(utf8_.Character())) return TakeC1(utf8_.Character(), step);
      const std::optional<std::uint8_t> code = host::cp437::FromUnicode(utf8_.Character());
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

void KeyDecoder::TakeC1(char32_t control, Step& step) {
  // A C1 control is no key, and no terminal sends keys that way: a sequence that it opens goes
  // whole, up to its final byte or its string terminator.
  const char sevenBit = *SevenBitFormOf(control);
  if (OpensString(sevenBit)) {
    inString_ = true;
  } else if (OpensSequence(sevenBit)) {
    skipping_ = true;
  } else {
    step.dropped = true;
  }
}

void KeyDecoder::TakeInString(char byte, Step& step) {
  if (std::exchange(stringEscape_, false)) {
    inString_ = false;
    step.dropped = true;
    // Esc that does not make ST ends the string all the same, and begins what follows.
    if (byte != kStringTerminator) {
      sequence_.push_back(kEsc);
      TakeInSequence(byte, step);
    }
  } else if (byte == kEsc) {
    stringEscape_ = true;
  } else if (byte == kBel || byte == kCancel || byte == kSubstitute) {
    inString_ = false;
    step.dropped = true;
  }
}

void KeyDecoder::TakeInSequence(char byte, Step& step) {
  if (sequence_.size() == 2 && OpensString(sequence_[1])) {
    // A byte right behind Esc and the opener: a control string, not Alt with the opener.
    sequence_.clear();
    inString_ = true;
    return TakeInString(byte, step);
  }
  sequence_.push_back(byte);
  const std::string_view bytes = sequence_;
  const KeyStringMatch plain = FindKeyString(terminalKeys_.plain, bytes);
  const KeyStringMatch modified = FindKeyString(terminalKeys_.modified, bytes);
  const bool longer = plain.longer || modified.longer;
  if (plain.exact && !longer) {
    step.keys.push_back(*plain.exact);
    sequence_.clear();
    return;
  }
  const SequenceMatch match = Classify(bytes);
  // A terminal's own string may still follow; a known sequence is taken at once all the same.
  if (longer && !(match.state == SequenceState::kComplete && match.press)) return;
  switch (match.state) {
    case SequenceState::kIncomplete:
      if (bytes.size() == kMaxSequence) {
        sequence_.clear();
        skipping_ = true;
      }
      return;
    case SequenceState::kComplete:
      if (match.press) {
        if (const std::optional<Key> key = KeyFor(*match.press)) {
          step.keys.push_back(*key);
        } else {
          step.dropped = true;  // a key that the PC has no code for, such as Ctrl-1
        }
      } else if (const std::optional<Key> key = ExactKeyString(bytes)) {
        step.keys.push_back(*key);
      } else if (!OpensSequence(bytes[1])) {
        AddAltWith(bytes[1], step.keys);  // Esc and a character
      } else {
        step.dropped = true;  // an unknown sequence goes whole
      }
      sequence_.clear();
      return;
    case SequenceState::kBroken: {
      if (modified.exact) {
        step.keys.push_back(*modified.exact);
        sequence_.clear();
        return;
      }
      const std::string held = std::exchange(sequence_, {});
      sequence_.reserve(kMaxSequence);
      if (held[1] == kEsc) {
        // Esc Esc is Alt-Esc, unless a sequence follows (Alt with that sequence's key).
        step.keys.push_back(kAltEsc);
        for (const char rest : std::string_view(held).substr(2)) Take(static_cast<std::uint8_t>(rest), step);
        return;
      }
      Resolve(std::string_view(held).substr(0, held.size() - 1), step);
      Take(static_cast<std::uint8_t>(held.back()), step);
      return;
    }
  }
}

void KeyDecoder::Resolve(std::string_view held, Step& step) const {
  if (held.empty()) return;
  const std::optional<KeyPress> unfinished = KeyOfUnfinished(held);
  if (const std::optional<Key> key = ExactKeyString(held)) {
    step.keys.push_back(*key);
  } else if (unfinished) {
    step.keys.push_back(KeyFor(unfinished->key, unfinished->modifiers));
  } else if (held.size() == 1) {
    step.keys.push_back(kEscKey);
  } else if (held.size() == 2 && held[1] == kEsc) {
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
