#include "platform/crt/console/terminal_query.h"

#include <algorithm>
#include <utility>

#include "platform/host/control_sequence.h"

namespace crt::console {
namespace {

constexpr char kEsc = '\x1b';

// The queries, each with the reply that it asks for.
constexpr std::string_view kVersionQuery = "\x1b[>0q";   // XTVERSION: DCS > | text ST
constexpr std::string_view kSecondaryQuery = "\x1b[>c";  // DA2: CSI > id ; version ; x c
// The kitty keyboard protocol's flags (CSI ? flags u). Nothing is pushed to see whether the
// terminal keeps it: Vim's terminal (libvterm) keeps a push but pops nothing, so a probe would
// leave its flags set; which terminals report keys in the protocol is the description's to say.
constexpr std::string_view kKittyKeyboardQuery = "\x1b[?u";
constexpr std::string_view kModeQueries =  // DECRQM: CSI ? mode ; state $ y
    "\x1b[?2026$p"                         // synchronized output
    "\x1b[?1036$p"                         // meta sends escape
    "\x1b[?69$p";                          // DECLRMM, left and right margins
// A 24-bit background set, read back with DECRQSS (DCS 1 $ r SGR ST) and reset: a terminal that
// shows 24-bit colour echoes the colour, one that maps it to its palette gives the index.
constexpr std::string_view kDirectColorQuery = "\x1b[48:2::1:2:3m\x1bP$qm\x1b\\\x1b[m";
constexpr std::string_view kRgbCapabilityQuery = "\x1bP+q524742\x1b\\";  // XTGETTCAP "RGB"
constexpr std::string_view kPrimaryQuery = "\x1b[c";                     // DA1
constexpr std::string_view kPositionQuery = "\x1b[6n";                   // DSR 6: CSI row ; column R

// The batch runs on the probe row, where whatever a terminal shows of a query it does not parse
// lands, and which the batch erases in the same write. REP proven: a glyph written at the start
// of the row and repeated once, then a cursor position report, which finds the cursor on the
// third column where the terminal repeated the glyph and on the second where it ignored REP; the
// box-drawing glyph's report also tells whether the terminal decoded its three bytes as one
// character. Not on the first row, so that no report can be a key (xterm's Shift-F3 is
// CSI 1 ; 2 R), where the terminal has a second row. The batch ends with the primary attributes
// and a last position report, one of which every terminal that answers anything gives; the
// cursor is saved around it all (DECSC, DECRC).
constexpr unsigned kProbeRow = 2;
constexpr unsigned kRepeatedColumn = 3;
constexpr unsigned kUtf8Column = 2;                                       // a glyph not repeated, of one column
constexpr std::string_view kProbeStart = "\0337\x1b[2H";                  // DECSC, CUP
constexpr std::string_view kAsciiRepeatProbe = "\x1b[2Hx\x1b[1b\x1b[6n";  // CUP, REP, DSR
constexpr std::string_view kGlyphRepeatProbe = "\x1b[2H\xe2\x94\x80\x1b[1b\x1b[6n";  // the same with U+2500
constexpr std::string_view kProbeEnd = "\x1b[2H\x1b[K\x1b[6n\0338";                  // CUP, EL, DSR, DECRC

// The terminals that may show what they do not parse: only the primary attributes for them.
constexpr std::string_view kCautiousTerminals[] = {"linux", "vt1", "vt2", "screen", "cons", "ansi"};

// The answers that say a terminal shows a 24-bit colour as it was set.
constexpr std::string_view kDirectColorEchoes[] = {"48:2::1:2:3", "48:2:1:2:3", "48;2;1;2;3"};
// ... and those that say it keeps the nearest of the 256-colour palette instead (mlterm 3.9 echoes
// 48;5;16), so that it shows those colours.
constexpr std::string_view kIndexedColorEchoes[] = {"48:5:", "48;5;"};
constexpr std::string_view kRgbCapabilityName = "524742";  // XTGETTCAP: DCS 1 + r name = value ST
constexpr char kVersionMarker = '>';                       // XTVERSION: DCS > | text ST
constexpr char kVersionFinal = '|';
constexpr char kStatusFinal = 'r';  // DECRQSS (DCS 1 $ r) and XTGETTCAP (DCS 1 + r)
constexpr std::string_view kValidStatus = "1";
constexpr std::string_view kSgrStatusIntermediate = "$";
constexpr std::string_view kCapabilityIntermediate = "+";
constexpr std::string_view kModeReportIntermediate = "$";  // DECRPM: CSI ? mode ; state $ y

constexpr unsigned kSynchronizedOutputMode = 2026;
constexpr unsigned kMetaSendsEscapeMode = 1036;
constexpr unsigned kLeftRightMarginMode = 69;

// Longer than the text of any reply asked for; the rest of a longer one is skipped.
constexpr std::size_t kMaxReplyBody = 256;
// The bytes of a sequence that may be a key, kept to pass on: a key's sequence is far shorter,
// and one that the framer could not keep whole is dropped.
constexpr std::size_t kMaxHeld = host::ControlFramer::kMaxParameterBytes + 8;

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
  if (reach == QueryReach::kAttributes) return std::string(kPrimaryQuery);
  batch += kProbeStart;
  batch += kVersionQuery;
  batch += kSecondaryQuery;
  if (askColors) {
    batch += kDirectColorQuery;
    batch += kRgbCapabilityQuery;
  }
  batch += kKittyKeyboardQuery;
  batch += kModeQueries;
  batch += kAsciiRepeatProbe;
  if (utf8) batch += kGlyphRepeatProbe;
  batch += kPrimaryQuery;
  batch += kProbeEnd;
  return batch;
}

bool CanChange(ModeState state) { return state == ModeState::kSet || state == ModeState::kReset; }

ReplyScanner::ReplyScanner(std::string_view batch, unsigned terminalRows)
    : framer_({.bodyLimit = kMaxReplyBody}),
      probeRow_(terminalRows > 0 ? std::min(kProbeRow, terminalRows) : kProbeRow),
      positionReportsAsked_(0) {
  for (std::size_t at = batch.find(kPositionQuery); at != std::string_view::npos;
       at = batch.find(kPositionQuery, at + 1)) {
    ++positionReportsAsked_;
  }
}

void ReplyScanner::Feed(std::string_view bytes) {
  for (const char byte : bytes) Take(static_cast<std::uint8_t>(byte));
}

std::string ReplyScanner::TakeKeyBytes() {
  std::string bytes = std::exchange(keys_, {});
  if (framer_.place() == host::ControlFramer::Place::kString && held_.empty()) {
    // The string's opening, so that the keyboard drops the rest of it when it comes.
    bytes += kEsc;
    bytes += host::IntroducerOf(framer_.OpenKind());
  } else {
    bytes += held_;
  }
  held_.clear();
  framer_.Reset();
  return bytes;
}

void ReplyScanner::Take(std::uint8_t byte) {
  using Place = host::ControlFramer::Place;
  using Step = host::ControlFramer::Step;
  const Place before = framer_.place();
  if (finished_ && before == Place::kGround) {
    keys_ += static_cast<char>(byte);
    return;
  }
  if (before == Place::kSequence && byte == kEsc) keys_ += std::exchange(held_, {});  // Esc cut it short
  const Step step = framer_.Feed(byte);
  const Place after = framer_.place();
  const bool stringEnded = step == Step::kSequence && framer_.sequence().IsString();
  if (after == Place::kString || stringEnded || (before == Place::kString && step != Step::kSequence)) {
    return TakeInString(byte, step);
  }
  if (step == Step::kSequence) {
    held_ += static_cast<char>(byte);
    return EndSequence();
  }
  if (after == Place::kSequence) {
    if (held_.size() < kMaxHeld) held_ += static_cast<char>(byte);
    return;
  }
  // A sequence cancelled goes whole; one that a byte cannot continue is passed on with it.
  if (step == Step::kDropped) {
    held_.clear();
    return;
  }
  keys_ += std::exchange(held_, {});
  keys_ += static_cast<char>(byte);
}

// Strings are replies or nothing, never keys. The Esc that ends one may open a sequence, kept
// as any other.
void ReplyScanner::TakeInString(std::uint8_t byte, host::ControlFramer::Step step) {
  if (step == host::ControlFramer::Step::kSequence) {
    const host::ControlSequence& reply = framer_.sequence();
    if (reply.kind == host::ControlKind::kDcs && !reply.truncated) TakeDcsReply(reply);
    held_ = byte == kEsc ? std::string(1, kEsc) : std::string();
  } else if (framer_.place() == host::ControlFramer::Place::kSequence) {
    held_ += static_cast<char>(byte);
  } else {
    held_.clear();
  }
}

void ReplyScanner::EndSequence() {
  const host::ControlSequence& sequence = framer_.sequence();
  const bool reply = sequence.kind == host::ControlKind::kCsi && TakeCsiReply(sequence);
  // A sequence too long to keep is no key either.
  if (!reply && !sequence.truncated) keys_ += held_;
  held_.clear();
}

// True when the sequence is a reply: one with a private marker, which no key has, or a position
// report asked for.
bool ReplyScanner::TakeCsiReply(const host::ControlSequence& sequence) {
  const host::ControlParameters reply = sequence.Fields();
  const char kind = reply.marker();
  const char final = sequence.final;
  if (kind == 0) return final == 'R' && sequence.intermediates.empty() && TakePositionReport(reply);
  // A field that is missing or not a number counts as 0.
  if (kind == '?' && final == 'c') {
    report_.answered = true;
    // A terminal that answered the probes' reports answers the last one too, which follows.
    finished_ = positionReports_ == 0 || positionReports_ == positionReportsAsked_;
    report_.primary = std::string(sequence.parameters.substr(1));
  } else if (kind == '>' && final == 'c') {
    report_.secondary = SecondaryAttributes{reply.FieldOr(0, 0), reply.FieldOr(1, 0)};
  } else if (kind == '?' && final == 'u') {
    report_.kittyKeyboard = true;
  } else if (kind == '?' && final == 'y' && sequence.intermediates == kModeReportIntermediate) {
    if (reply.FieldCount() != 2) return true;
    const unsigned mode = reply.FieldOr(0, 0);
    const ModeState state = StateOf(reply.FieldOr(1, 0));
    if (mode == kSynchronizedOutputMode) report_.synchronizedOutput = state;
    if (mode == kMetaSendsEscapeMode) report_.metaSendsEscape = state;
    if (mode == kLeftRightMarginMode) report_.leftRightMargins = state;
  }
  return true;
}

// The reports answer the probes in the order they were sent: the ASCII glyph's, the box-drawing
// glyph's where it was asked, and the last one, which closes the batch.
bool ReplyScanner::TakePositionReport(const host::ControlParameters& reply) {
  if (reply.FieldCount() != 2 || positionReports_ == positionReportsAsked_) return false;
  const unsigned row = reply.FieldOr(0, 0);
  const unsigned column = reply.FieldOr(1, 0);
  if (row != probeRow_ && !(row == 1 && column == 1)) return false;
  const int index = positionReports_++;
  const bool last = positionReports_ == positionReportsAsked_;
  const bool repeated = column == kRepeatedColumn;
  if (last) {
    finished_ = true;
  } else if (index == 0) {
    report_.repeatsAscii = repeated;
  } else {
    report_.repeatsGlyphs = repeated;
    // A report of the first cell, whatever was asked, tells nothing of it.
    if (column > 1) report_.decodesUtf8 = column == kUtf8Column || repeated;
  }
  return true;
}

void ReplyScanner::TakeDcsReply(const host::ControlSequence& reply) {
  const std::string_view body = reply.body;
  if (reply.parameters == std::string_view(&kVersionMarker, 1) && reply.final == kVersionFinal) {
    report_.version = body;
  } else if (reply.final != kStatusFinal || reply.parameters != kValidStatus) {
    return;
  } else if (reply.intermediates == kSgrStatusIntermediate) {
    for (const std::string_view echo : kDirectColorEchoes) {
      if (body.find(echo) != std::string_view::npos) report_.sgrDirectColor = true;
    }
    for (const std::string_view echo : kIndexedColorEchoes) {
      if (body.find(echo) != std::string_view::npos) report_.sgrIndexedColor = true;
    }
  } else if (reply.intermediates == kCapabilityIntermediate && body.starts_with(kRgbCapabilityName)) {
    report_.rgbCapability = true;
  }
}

}  // namespace crt::console
