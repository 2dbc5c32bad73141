#include "platform/crt/console/terminal_query.h"

#include <array>
#include <charconv>
#include <utility>
#include <vector>

namespace crt::console {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\a';

// The queries, each with the reply that it asks for.
constexpr std::string_view kVersionQuery = "\x1b[>0q";          // XTVERSION: DCS > | text ST
constexpr std::string_view kSecondaryQuery = "\x1b[>c";         // DA2: CSI > id ; version ; x c
constexpr std::string_view kKittyKeyboardQuery = "\x1b[?u";     // CSI ? flags u
constexpr std::string_view kModeQueries =                       // DECRQM: CSI ? mode ; state $ y
    "\x1b[?2026$p"                                              // synchronized output
    "\x1b[?1036$p"                                              // meta sends escape
    "\x1b[?69$p";                                               // DECLRMM, left and right margins
// A 24-bit background set, read back with DECRQSS (DCS 1 $ r SGR ST) and reset: a terminal that
// shows 24-bit colour echoes the colour, one that maps it to its palette gives the index.
constexpr std::string_view kDirectColorQuery = "\x1b[48:2::1:2:3m\x1bP$qm\x1b\\\x1b[m";
constexpr std::string_view kRgbCapabilityQuery = "\x1bP+q524742\x1b\\";  // XTGETTCAP "RGB"
constexpr std::string_view kPrimaryQuery = "\x1b[c";            // DA1, which closes the batch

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

constexpr unsigned kSynchronizedOutputMode = 2026;
constexpr unsigned kMetaSendsEscapeMode = 1036;
constexpr unsigned kLeftRightMarginMode = 69;

// Longer than any reply asked for: a longer run is no reply and is passed on.
constexpr std::size_t kMaxReply = 256;

bool IsParameter(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The numbers of "12;3;45"; a field that is not a number counts as 0.
std::vector<unsigned> Numbers(std::string_view text) {
  std::vector<unsigned> numbers;
  for (;;) {
    const std::size_t separator = text.find(';');
    const std::string_view field = text.substr(0, separator);
    unsigned value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    numbers.push_back(value);
    if (separator == std::string_view::npos) return numbers;
    text.remove_prefix(separator + 1);
  }
}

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
      if (IsParameter(byte) || IsIntermediate(byte)) {
        held_ += byte;
        return;
      }
      if (IsFinal(byte)) {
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
  const std::string body = std::exchange(held_, {}).substr(2);
  state_ = State::kIdle;
  const char kind = body[0];
  const std::string_view parameters = std::string_view(body).substr(1);
  if (kind == '?' && final == 'c') {
    report_.answered = true;
  } else if (kind == '>' && final == 'c') {
    const std::vector<unsigned> numbers = Numbers(parameters);
    report_.secondary = SecondaryAttributes{numbers[0], numbers.size() > 1 ? numbers[1] : 0};
  } else if (kind == '?' && final == 'u') {
    report_.kittyKeyboard = true;
  } else if (kind == '?' && final == 'y' && parameters.ends_with('$')) {
    const std::vector<unsigned> numbers = Numbers(parameters.substr(0, parameters.size() - 1));
    if (numbers.size() != 2) return;
    const ModeState state = StateOf(numbers[1]);
    if (numbers[0] == kSynchronizedOutputMode) report_.synchronizedOutput = state;
    if (numbers[0] == kMetaSendsEscapeMode) report_.metaSendsEscape = state;
    if (numbers[0] == kLeftRightMarginMode) report_.leftRightMargins = state;
  }
}

// A report on the probe's row answers the probes in the order they were sent, and so does one of
// the first cell, which is what dvtm reports whatever it is asked, and no key: F3 spells out no
// modifier 1. Any other is a key.
bool ReplyScanner::EndPositionReport() {
  const std::vector<unsigned> numbers = Numbers(std::string_view(held_).substr(2));
  const bool firstCell = numbers == std::vector<unsigned>{1, 1};
  if (numbers.size() != 2 || (numbers[0] != kProbeRow && !firstCell)) return false;
  held_.clear();
  state_ = State::kIdle;
  const bool repeated = numbers[1] == kRepeatedColumn;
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
