#pragma once
// Asking the terminal what it is and what it can do: one batch of queries at start-up, closed by
// the primary device attributes request that every terminal answers, and the replies told apart
// from the keys typed meanwhile. Pure: bytes in, a report and the typed bytes out.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace crt::console {

// Which queries a terminal may be sent without showing any of them.
enum class QueryReach {
  kNone,        // a dumb terminal: nothing at all
  kAttributes,  // the Linux console, vt100-class terminals, screen: the primary attributes alone
  kAll,         // xterm-compatible terminals, whose parsers skip whatever they do not know
};
QueryReach ReachOf(std::string_view term);

// The batch for the terminal; the colour queries only when the colour depth is still open, the
// repeat of a glyph beyond ASCII only where the renderer writes such glyphs (a UTF-8 locale).
std::string QueryBatch(QueryReach reach, bool askColors, bool utf8);

// A DECRQM answer (DECRPM): what the terminal says of a mode.
enum class ModeState {
  kNotReported,  // no answer, or 0: the terminal does not know the mode
  kSet,
  kReset,
  kPermanentlySet,
  kPermanentlyReset,
};
bool CanChange(ModeState state);

struct SecondaryAttributes {
  unsigned id = 0;  // the terminal's type (xterm 41, rxvt-unicode 85, VTE 65)
  unsigned version = 0;
};

// What the replies said.
struct TerminalReport {
  bool answered = false;     // the primary attributes came: every reply before them too
  std::string primary = {};  // their parameters after the "?", e.g. "6" (a VT102) or "64;1;2;6;22"
  std::string version = {};  // XTVERSION's text, e.g. "XTerm(379)"
  std::optional<SecondaryAttributes> secondary = {};
  bool sgrDirectColor = false;                             // DECRQSS read the 24-bit colour back as it was set
  bool rgbCapability = false;                              // XTGETTCAP knows RGB
  bool kittyKeyboard = false;                              // the kitty keyboard protocol's flags were reported
  ModeState synchronizedOutput = ModeState::kNotReported;  // mode 2026
  ModeState metaSendsEscape = ModeState::kNotReported;     // mode 1036
  ModeState leftRightMargins = ModeState::kNotReported;    // mode 69, DECLRMM
  // REP proven by where the cursor went after one repeat: of an ASCII character, and of a
  // box-drawing glyph. A terminal that sends no position report proves neither.
  bool repeatsAscii = false;
  bool repeatsGlyphs = false;
};

// Takes the terminal's bytes as they come. Replies go into the report; every other byte, keys
// typed during the wait, is kept in order for the keyboard.
class ReplyScanner {
 public:
  void Feed(std::string_view bytes);
  // The primary attributes have come: nothing more is waited for. Bytes fed after that are keys.
  bool Finished() const { return report_.answered; }
  const TerminalReport& report() const { return report_; }
  // The typed bytes, and those of a reply begun but not finished, which the keyboard's decoder
  // drops whole when the rest comes.
  std::string TakeKeyBytes();

 private:
  enum class State { kIdle, kEscape, kCsi, kCsiReply, kCsiNumbers, kDcs, kDcsEscape };
  void Take(char byte);
  void EndCsiReply(char final);
  bool EndPositionReport();
  void EndDcsReply();
  void PassOn();

  State state_ = State::kIdle;
  std::string held_;  // the bytes of the reply being read, from its Esc
  std::string keys_;
  TerminalReport report_;
  int positionReports_ = 0;
};

}  // namespace crt::console
