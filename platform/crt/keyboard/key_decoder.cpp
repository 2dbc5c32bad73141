#include "platform/crt/keyboard/key_decoder.h"

#include <utility>

#include "platform/crt/cp437/cp437.h"
#include "platform/crt/keyboard/key_sequences.h"

namespace crt::keyboard {

namespace {

constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kDel = 0x7F;
constexpr std::uint8_t kFirstNonAscii = 0x80;
constexpr Key kBackspace = Character(8);  // terminals send DEL or BS for it
constexpr Key kEscKey = Character(27);

bool IsPrintable(char byte) { return byte >= 0x20 && byte <= 0x7E; }

// Alt held with a character: its key's Alt code, or else Esc and the character, so that nothing
// typed is lost.
void AddAltWith(char character, std::vector<Key>& keys) {
  const auto byte = static_cast<std::uint8_t>(character);
  if (const std::optional<Key> alt = AltKeyFor(byte)) {
    keys.push_back(*alt);
  } else {
    keys.push_back(kEscKey);
    keys.push_back(Character(byte));
  }
}

// What the held bytes are as a sequence, the terminal's own strings left aside.
SequenceMatch Classify(std::string_view bytes) {
  if (OpensSequence(bytes[1])) return MatchSequence(bytes);
  if (bytes.size() == 2 && IsPrintable(bytes[1])) return {SequenceState::kComplete, std::nullopt};
  return {SequenceState::kBroken, std::nullopt};
}

}  // namespace

Decoded KeyDecoder::Step::Finish() && {
  const Outcome outcome = !keys.empty() ? Outcome::kKeys : dropped ? Outcome::kDropped : Outcome::kNeedMore;
  return {outcome, std::move(keys)};
}

KeyDecoder::KeyDecoder(TerminalKeys terminal_keys) : terminal_keys_(std::move(terminal_keys)) {
  sequence_.reserve(kMaxSequence);
}

Decoded KeyDecoder::Feed(std::uint8_t byte) {
  Step step;
  Take(byte, step);
  return std::move(step).Finish();
}

Decoded KeyDecoder::TimePassed() {
  Step step;
  if (skipping_ || utf8_.Pending()) step.dropped = true;
  skipping_ = false;
  utf8_.Reset();
  const std::string held = std::exchange(sequence_, {});
  sequence_.reserve(kMaxSequence);
  Resolve(held, step);
  return std::move(step).Finish();
}

bool KeyDecoder::Pending() const { return skipping_ || utf8_.Pending() || !sequence_.empty(); }

std::size_t KeyDecoder::PendingBytes() const { return sequence_.size(); }

void KeyDecoder::Take(std::uint8_t byte, Step& step) {
  const char c = static_cast<char>(byte);
  if (skipping_) {
    if (ContinuesSequence(c)) return;
    skipping_ = false;
    step.dropped = true;
    if (EndsSequence(c)) return;
  }
  if (!sequence_.empty()) return TakeInSequence(c, step);
  if (utf8_.Pending() || byte >= kFirstNonAscii) return TakeUtf8(byte, step);
  switch (byte) {
    case static_cast<std::uint8_t>(kEsc):
      sequence_.push_back(kEsc);
      return;
    case kNul:
      step.keys.push_back(kCtrlAt);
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
      const std::optional<std::uint8_t> code = cp437::FromUnicode(utf8_.Character());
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

void KeyDecoder::TakeInSequence(char byte, Step& step) {
  sequence_.push_back(byte);
  const std::string_view bytes = sequence_;
  const KeyStringMatch plain = FindKeyString(terminal_keys_.plain, bytes);
  const KeyStringMatch modified = FindKeyString(terminal_keys_.modified, bytes);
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
        step.keys.push_back(ExtendedKeyFor(*match.press));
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
        // The first Esc was a key of its own; what follows it may still be Alt with a key.
        step.keys.push_back(kEscKey);
        for (const char rest : std::string_view(held).substr(1)) Take(static_cast<std::uint8_t>(rest), step);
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
  if (const std::optional<Key> key = ExactKeyString(held)) {
    step.keys.push_back(*key);
  } else if (held.size() == 1) {
    step.keys.push_back(kEscKey);
  } else if (held[1] == kEsc) {
    step.keys.push_back(kEscKey);
    Resolve(held.substr(1), step);
  } else if (held.size() == 2 && held[1] != '[' && IsPrintable(held[1])) {
    AddAltWith(held[1], step.keys);  // Alt-O too: ESC O alone is more likely that than a split SS3
  } else {
    step.dropped = true;  // an unfinished sequence goes whole
  }
}

std::optional<Key> KeyDecoder::ExactKeyString(std::string_view bytes) const {
  if (const std::optional<Key> key = FindKeyString(terminal_keys_.plain, bytes).exact) return key;
  return FindKeyString(terminal_keys_.modified, bytes).exact;
}

}  // namespace crt::keyboard
