#include "platform/host/control_framer.h"

#include <algorithm>
#include <utility>

namespace host {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCan = 0x18;  // CAN and SUB cancel a sequence (ECMA-48 8.3.6, 8.3.148)
constexpr std::uint8_t kSub = 0x1A;
constexpr std::uint8_t kBel = 0x07;  // ends an OSC as xterm has it; taken for every string
constexpr std::uint8_t kDel = 0x7F;
constexpr std::uint8_t kFirstC1 = 0x80;
constexpr std::uint8_t kLastC1 = 0x9F;
constexpr std::uint8_t kC1Offset = 0x40;          // a C1 control is Esc and its code less 0x40
constexpr std::uint8_t kStringTerminator = 0x9C;  // ST, as Esc backslash
constexpr char kBackslash = '\\';
constexpr char kSs3 = 'O';

// What the byte after Esc opens (the 7-bit form of a C1 introducer).
struct Opening {
  char introducer;
  ControlKind kind;
};
constexpr Opening kOpenings[] = {
    {'[', ControlKind::kCsi}, {kSs3, ControlKind::kSs3}, {'P', ControlKind::kDcs}, {']', ControlKind::kOsc},
    {'X', ControlKind::kSos}, {'^', ControlKind::kPm},   {'_', ControlKind::kApc},
};

bool IsC0(std::uint8_t byte) { return byte < 0x20; }
bool IsIntermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsParameter(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsMarker(std::uint8_t byte) { return byte >= 0x3C && byte <= 0x3F; }  // < = > ?
bool IsFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool IsC1(std::uint8_t byte) { return byte >= kFirstC1 && byte <= kLastC1; }

// How many continuation bytes a UTF-8 lead byte announces; 0 for any other byte.
int ContinuationsAfter(std::uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return 1;
  if (byte >= 0xE0 && byte <= 0xEF) return 2;
  if (byte >= 0xF0 && byte <= 0xF4) return 3;
  return 0;
}

}  // namespace

char IntroducerOf(ControlKind kind) {
  const auto* opening =
      std::find_if(std::begin(kOpenings), std::end(kOpenings), [kind](const Opening& o) { return o.kind == kind; });
  return opening != std::end(kOpenings) ? opening->introducer : 0;
}

ControlFramer::Place ControlFramer::place() const {
  switch (state_) {
    case State::kGround:
      return Place::kGround;
    case State::kEscape:
    case State::kEscapeIntermediate:
    case State::kCsiEntry:
    case State::kCsiParameter:
    case State::kCsiIntermediate:
    case State::kCsiIgnore:
      return Place::kSequence;
    default:
      return Place::kString;
  }
}

void ControlFramer::Reset() {
  state_ = State::kGround;
  utf8Continuations_ = 0;
  Begin(State::kGround, ControlKind::kEscape);
}

ControlFramer::Step ControlFramer::Feed(std::uint8_t byte) {
  if (state_ == State::kGround) return Ground(byte);
  if (byte == kCan || byte == kSub) {
    state_ = State::kGround;
    return Step::kDropped;
  }
  const bool c1 = options_.eightBitControls && IsC1(byte);
  if (state_ == State::kStringEnded) {
    if (byte == kBackslash) {
      state_ = State::kGround;
      return Step::kDropped;
    }
    state_ = State::kEscape;
  }
  if (place() == Place::kSequence) {
    if (byte == kEsc) {
      Begin(State::kEscape, ControlKind::kEscape);
      return Step::kOpen;
    }
    if (c1) return C1(byte);
    return state_ == State::kEscape || state_ == State::kEscapeIntermediate ? Escape(byte) : Csi(byte);
  }
  if (byte == kEsc) return EndByEscape();
  if (c1 && openedByC1_ && byte == kStringTerminator) {
    state_ = State::kGround;
    return FinishString();
  }
  return kind_ == ControlKind::kDcs && state_ != State::kDcsPassThrough ? Dcs(byte) : InString(byte);
}

ControlFramer::Step ControlFramer::Ground(std::uint8_t byte) {
  if (byte == kEsc) {
    utf8Continuations_ = 0;
    Begin(State::kEscape, ControlKind::kEscape);
    return Step::kOpen;
  }
  if (IsC0(byte)) {
    utf8Continuations_ = 0;
    return Step::kControl;
  }
  if (byte < kFirstC1) {
    utf8Continuations_ = 0;
    return Step::kText;
  }
  // A continuation byte of a character begun is text, whatever its value.
  const bool continuation = byte <= 0xBF;
  if (continuation && utf8Continuations_ > 0) {
    --utf8Continuations_;
    return Step::kText;
  }
  if (options_.eightBitControls && IsC1(byte)) return C1(byte);
  utf8Continuations_ = ContinuationsAfter(byte);
  return Step::kText;
}

// A C1 control: the 8-bit form of Esc and a byte, which opens what that pair opens.
ControlFramer::Step ControlFramer::C1(std::uint8_t byte) {
  utf8Continuations_ = 0;
  const char sevenBit = static_cast<char>(byte - kC1Offset);
  const Step opened = Introduce(sevenBit);
  if (opened == Step::kOpen) {
    openedByC1_ = true;
    return opened;
  }
  state_ = State::kGround;
  return Step::kControl;
}

// The byte after Esc that opens a sequence or a string; kControl where it opens none.
ControlFramer::Step ControlFramer::Introduce(char sevenBit) {
  const auto* opening = std::find_if(std::begin(kOpenings), std::end(kOpenings),
                                     [sevenBit](const Opening& o) { return o.introducer == sevenBit; });
  if (opening == std::end(kOpenings)) return Step::kControl;
  switch (opening->kind) {
    case ControlKind::kSs3:
      if (!options_.ss3Parameters) return Step::kControl;
      [[fallthrough]];
    case ControlKind::kCsi:
      Begin(State::kCsiEntry, opening->kind);
      break;
    case ControlKind::kDcs:
      Begin(State::kDcsEntry, opening->kind);
      break;
    default:
      Begin(State::kString, opening->kind);
      break;
  }
  return Step::kOpen;
}

ControlFramer::Step ControlFramer::Escape(std::uint8_t byte) {
  if (IsC0(byte)) return Step::kControl;
  if (byte == kDel) return Step::kDropped;
  if (IsIntermediate(byte)) {
    AddIntermediate(static_cast<char>(byte));
    state_ = State::kEscapeIntermediate;
    return Step::kOpen;
  }
  if (state_ == State::kEscape && Introduce(static_cast<char>(byte)) == Step::kOpen) return Step::kOpen;
  if (byte >= 0x30 && byte <= 0x7E) return Finish(static_cast<char>(byte));
  // A byte of 0x80 and more cannot continue it: the sequence is abandoned, the byte taken afresh.
  state_ = State::kGround;
  return Ground(byte);
}

// The states of a CSI (and of SS3 where it takes parameters).
ControlFramer::Step ControlFramer::Csi(std::uint8_t byte) {
  if (IsC0(byte)) return Step::kControl;
  if (byte == kDel) return Step::kDropped;
  if (IsFinal(byte)) {
    if (state_ == State::kCsiIgnore) {
      state_ = State::kGround;
      return Step::kDropped;
    }
    return Finish(static_cast<char>(byte));
  }
  if (state_ == State::kCsiIgnore) return Step::kOpen;
  Collect(byte, {State::kCsiEntry, State::kCsiParameter, State::kCsiIntermediate, State::kCsiIgnore});
  return Step::kOpen;
}

// Parameters, then intermediates, before the final byte of a CSI or a DCS: the four states of
// either, in the order entry, parameter, intermediate, ignore.
void ControlFramer::Collect(std::uint8_t byte, const std::array<State, 4>& states) {
  const bool entry = state_ == states[0];
  if (IsParameter(byte) && state_ != states[2] && (entry || !IsMarker(byte))) {
    AddParameter(static_cast<char>(byte));
    state_ = states[1];
  } else if (IsIntermediate(byte)) {
    AddIntermediate(static_cast<char>(byte));
    state_ = states[2];
  } else {
    state_ = states[3];  // a marker late, a parameter after an intermediate, 0x80 and more
  }
}

// A DCS before its final byte: parameters and intermediates as in a CSI.
ControlFramer::Step ControlFramer::Dcs(std::uint8_t byte) {
  if (byte == kBel) {
    state_ = State::kGround;
    return Step::kDropped;
  }
  if (state_ == State::kDcsIgnore || IsC0(byte) || byte == kDel) return Step::kOpen;
  if (IsFinal(byte)) {
    final_ = static_cast<char>(byte);
    state_ = State::kDcsPassThrough;
    return Step::kOpen;
  }
  Collect(byte, {State::kDcsEntry, State::kDcsParameter, State::kDcsIntermediate, State::kDcsIgnore});
  return Step::kOpen;
}

// A string's body: everything but its ends is content, NUL, C1 bytes and invalid UTF-8 too.
ControlFramer::Step ControlFramer::InString(std::uint8_t byte) {
  if (byte == kBel) {
    state_ = State::kGround;
    return FinishString();
  }
  AddBody(static_cast<char>(byte));
  return Step::kOpen;
}

// Esc ends a string as ST would; a backslash after it completes the ST, any other byte is read
// as the second byte of a sequence that this Esc opened.
ControlFramer::Step ControlFramer::EndByEscape() {
  const bool framed = state_ == State::kString || state_ == State::kDcsPassThrough;
  state_ = State::kStringEnded;
  if (!framed) return Step::kDropped;
  return FinishString();
}

void ControlFramer::Begin(State state, ControlKind kind) {
  state_ = state;
  kind_ = kind;
  parameterCount_ = 0;
  intermediateCount_ = 0;
  final_ = 0;
  body_.clear();
  overflowed_ = false;
  openedByC1_ = false;
}

void ControlFramer::AddParameter(char byte) {
  if (parameterCount_ == parameters_.size()) {
    overflowed_ = true;
    return;
  }
  parameters_[parameterCount_++] = byte;
}

void ControlFramer::AddIntermediate(char byte) {
  if (intermediateCount_ == intermediates_.size()) {
    overflowed_ = true;
    return;
  }
  intermediates_[intermediateCount_++] = byte;
}

void ControlFramer::AddBody(char byte) {
  if (body_.size() >= options_.bodyLimit) {
    overflowed_ = true;
    return;
  }
  body_.push_back(byte);
}

ControlFramer::Step ControlFramer::Finish(char final) {
  state_ = State::kGround;
  final_ = final;
  return FinishString();
}

// Hands the open sequence over as finished; the state is already where the byte leaves it.
ControlFramer::Step ControlFramer::FinishString() {
  std::copy_n(parameters_.begin(), parameterCount_, doneParameters_.begin());
  std::copy_n(intermediates_.begin(), intermediateCount_, doneIntermediates_.begin());
  std::swap(doneBody_, body_);
  body_.clear();
  done_ = ControlSequence{kind_,
                          {doneParameters_.data(), parameterCount_},
                          {doneIntermediates_.data(), intermediateCount_},
                          final_,
                          doneBody_,
                          overflowed_};
  return Step::kSequence;
}

}  // namespace host
