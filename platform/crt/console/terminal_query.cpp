#include "platform/crt/console/terminal_query.h"

#include <array>
#include <utility>

#include "platform/host/control_sequence.h"

namespace crt::console {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\a';

// The queries, each with the reply that it asks for.
constexpr std::string_view kVersionQuery = "\x1b[>0q";       // XTVERSION: DCS > | text ST
constexpr std::string_view kSecondaryQuery = "\x1b[>c";      // DA2: CSI > id ; version ; x c
constexpr std::string_view kKittyKeyboardQuery = "\x1b[?u";  // CSI ? flags u
constexpr std::string_view kModeQueries =                    // DECRQM: CSI ? mode ; state $ y
    "\x1b[?2026$p"                                           // synchronized output
    "\x1b[?1036$p"                                           // meta sends escape
    "\x1b[?69$p";                                            // DECLRMM, left and right margins
// A 24-bit background set, read back with DECRQSS (DCS 1 $ r SGR ST) and reset: a terminal that
// shows 24-bit colour echoes the colour, one that maps it to its palette gives the index.
constexpr std::string_view kDirectColorQuery = "\x1b[48:2::1:2:3m\x1bP$qm\x1b\\\x1b[m";
constexpr std::string_view kRgbCapabilityQuery = "\x1bP+q524742\x1b\\";  // XTGETTCAP "RGB"
constexpr std::string_view kPrimaryQuery = "\x1b[c";                     // DA1, which closes the batch

// REP proven: a glyph written at the start of the probe row and repeated once, then a cursor
// position report (DSR 6: CSI row ; column R), which finds the cursor on the third column where
// the terminal repeated the glyph and on the second where it ignored REP. Not on the first row,
// so that no report can be a key: xterm's Shift-F3 is CSI 1 ; 2 R. The cursor is saved around
// the probe (DECSC, DECRC) and its row erased in the same write, so nothing of it ever shows.
constexpr unsigned kProbeRow = 2;
constexpr unsigned kRepeatedColumn = 3;
constexpr std::string_view kProbeStart = "\0337";                                    // DECSC
constexpr std::string_view kAsciiRepeatProbe = "\x1b[2Hx\x1b[1b\x1b[6n";             // CUP, REP, DSR
constexpr std::string_view kGlyphRepeatProbe = "\x1b[2H\xe2\x94\x80\x1b[1b\x1b[6n";  // the same with U+2500
constexpr std::string_view kProbeEnd = "\x1b[2H\x1b[K\0338";                         // CUP, EL, DECRC

// The terminals that may show what they do not parse: only the primary attributes for them.
constexpr std::string_view kCautiousTerminals[] = {"linux", "vt1", "vt2", "screen", "cons", "ansi"};

// The answers that say a terminal shows a 24-bit colour as it was set.
constexpr std::string_view kDirectColorEchoes[] = {"48:2::1:2:3", "48:2:1:2:3", "48;2;1;2;3"};
constexpr std::string_view kRgbCapabilityReply = "1+r524742";
constexpr std::string_view kVersionReply = ">|";
constexpr std::string_view kSgrReply = "1$r";
constexpr std::string_view kModeReportIntermediate = "$";  // DECRPM: CSI ? mode ; state $ y

constexpr unsigned kSynchronizedOutputMode = 2026;
constexpr unsigned kMetaSendsEscapeMode = 1036;
constexpr unsigned kLeftRightMarginMode = 69;

// Longer than any reply asked for: a longer run is no reply and is passed on.
constexpr std::size_t kMaxReply = 256;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

ModeState StateOf(unsigned value) {
  switch (value) {
    case 1:
      return ModeState::kSet;
    case 2:
      return ModeState::kReset;
    case 3:
      return ModeState::kPermanentlySet;
    case 4:
      return ModeState::kPermanentlyReset;
    default:
      return ModeState::kNotReported;
  }
}

}  // namespace

QueryReach ReachOf(std::string_view term) {
  if (term.empty() || term == "dumb") return QueryReach::kNone;
  for (const std::string_view cautious : kCautiousTerminals) {
    if (term.starts_with(cautious)) return QueryReach::kAttributes;
  }
  return QueryReach::kAll;
}

std::string QueryBatch(QueryReach reach, bool askColors, bool utf8) {
  std::string batch;
  if (reach == QueryReach::kNone) return batch;
  if (reach == QueryReach::kAll) {
    batch += kVersionQuery;
    batch += kSecondaryQuery;
    if (askColors) {
      batch += kDirectColorQuery;
      batch += kRgbCapabilityQuery;
    }
    batch += kKittyKeyboardQuery;
    batch += kModeQueries;
    batch += kProbeStart;
    batch += kAsciiRepeatProbe;
    if (utf8) batch += kGlyphRepeatProbe;
    batch += kProbeEnd;
  }
  batch += kPrimaryQuery;
  return batch;
}

bool CanChange(ModeState state) { return state == ModeState::kSet || state == ModeState::kReset; }

void ReplyScanner::Feed(std::string_view bytes) {
  for (const char byte : bytes) Take(byte);
}

std::string ReplyScanner::TakeKeyBytes() {
  std::string bytes = std::exchange(keys_, {});
  bytes += std::exchange(held_, {});
  state_ = State::kIdle;
  return bytes;
}

void ReplyScanner::Take(char byte) {
  if (Finished() && state_ == State::kIdle) {
    keys_ += byte;
    return;
  }
  if (held_.size() == kMaxReply) PassOn();
  switch (state_) {
    case State::kIdle:
      if (byte == kEsc) {
        held_ = byte;
        state_ = State::kEscape;
      } else {
        keys_ += byte;
      }
      return;
    case State::kEscape:
      if (byte == '[' || byte == 'P') {
        held_ += byte;
        state_ = byte == '[' ? State::kCsi : State::kDcs;
        return;
      }
      break;
    case State::kCsi:
      // Only replies carry '?' or '>' first; keys do not. Plain numbers may be a position report
      // or a key, told apart at the final byte.
      if (byte == '?' || byte == '>') {
        held_ += byte;
        state_ = State::kCsiReply;
        return;
      }
      if (IsDigit(byte)) {
        held_ += byte;
        state_ = State::kCsiNumbers;
        return;
      }
      break;
    case State::kCsiNumbers:
      if (IsDigit(byte) || byte == ';') {
        held_ += byte;
        return;
      }
      if (byte == 'R' && EndPositionReport()) return;
      break;
    case State::kCsiReply:
      if (host::IsParameterByte(byte) || host::IsIntermediateByte(byte)) {
        held_ += byte;
        return;
      }
      if (host::IsFinalByte(byte)) {
        EndCsiReply(byte);
        return;
      }
      break;
    case State::kDcs:
      if (byte == kEsc) {
        state_ = State::kDcsEscape;
      } else if (byte == kBel) {
        EndDcsReply();
      } else {
        held_ += byte;
      }
      return;
    case State::kDcsEscape:
      if (byte == '\\') {
        EndDcsReply();
        return;
      }
      held_ += kEsc;
      break;
  }
  // Not a reply after all: the bytes are keys, and this one is taken afresh.
  PassOn();
  Take(byte);
}

void ReplyScanner::PassOn() {
  keys_ += std::exchange(held_, {});
  state_ = State::kIdle;
}

void ReplyScanner::EndCsiReply(char final) {
  // A field that is missing or not a number counts as 0.
  const std::string body = std::exchange(held_, {}).substr(2);
  const host::ControlParameters reply = host::ControlParameters::Read(body);
  state_ = State::kIdle;
  const char kind = reply.marker();
  if (kind == '?' && final == 'c') {
    report_.answered = true;
    report_.primary = body.substr(1);
  } else if (kind == '>' && final == 'c') {
    report_.secondary = SecondaryAttributes{reply.FieldOr(0, 0), reply.FieldOr(1, 0)};
  } else if (kind == '?' && final == 'u') {
    report_.kittyKeyboard = true;
  } else if (kind == '?' && final == 'y' && reply.intermediates() == kModeReportIntermediate) {
    if (reply.FieldCount() != 2) return;
    const unsigned mode = reply.FieldOr(0, 0);
    const ModeState state = StateOf(reply.FieldOr(1, 0));
    if (mode == kSynchronizedOutputMode) report_.synchronizedOutput = state;
    if (mode == kMetaSendsEscapeMode) report_.metaSendsEscape = state;
    if (mode == kLeftRightMarginMode) report_.leftRightMargins = state;
  }
}

// A report on the probe's row answers the probes in the order they were sent, and so does one of
// the first cell, which is what dvtm reports whatever it is asked, and no key: F3 spells out no
// modifier 1. Any other is a key.
bool ReplyScanner::EndPositionReport() {
  // A field that is missing or not a number counts as 0.
  const host::ControlParameters reply = host::ControlParameters::Read(std::string_view(held_).substr(2));
  if (reply.FieldCount() != 2) return false;
  const unsigned row = reply.FieldOr(0, 0);
  const unsigned column = reply.FieldOr(1, 0);
  const bool firstCell = row == 1 && column == 1;
  if (row != kProbeRow && !firstCell) return false;
  held_.clear();
  state_ = State::kIdle;
  const bool repeated = column == kRepeatedColumn;
  if (positionReports_++ == 0) {
    report_.repeatsAscii = repeated;
  } else {
    report_.repeatsGlyphs = repeated;
  }
  return true;
}

void ReplyScanner::EndDcsReply() {
  const std::string body = std::exchange(held_, {}).substr(2);
  state_ = State::kIdle;
  const std::string_view text = body;
  if (text.starts_with(kVersionReply)) {
    report_.version = text.substr(kVersionReply.size());
  } else if (text.starts_with(kSgrReply)) {
    for (const std::string_view echo : kDirectColorEchoes) {
      if (text.find(echo) != std::string_view::npos) report_.sgrDirectColor = true;
    }
  } else if (text.starts_with(kRgbCapabilityReply)) {
    report_.rgbCapability = true;
  }
}

}  // namespace crt::console
