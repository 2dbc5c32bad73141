#include "platform/crt/console/terminal_description.h"

namespace crt::console {
namespace {

constexpr std::string_view kKittyPush = "\x1b[>1u";  // push the flags: disambiguate escape codes
constexpr std::string_view kKittyPop = "\x1b[<u";    // pop them, back to what was there
constexpr std::string_view kMetaSendsEscapeOn = "\x1b[?1036h";
constexpr std::string_view kMetaSendsEscapeOff = "\x1b[?1036l";
constexpr std::string_view kModifyOtherKeysOn = "\x1b[>4;2m";
constexpr std::string_view kModifyOtherKeysBack = "\x1b[>4m";  // back to the terminal's setting
constexpr std::string_view kSynchronizedBegin = "\x1b[?2026h";
constexpr std::string_view kSynchronizedEnd = "\x1b[?2026l";

constexpr std::string_view kXtermVersion = "XTerm(";
constexpr unsigned kXtermSecondaryId = 41;

// xterm's keyboard modes where a terminal sends Alt as an 8-bit character and reports the mode
// that changes it (xterm and mlterm by default), and on xterm whatever it reports. VTE reports
// "meta sends escape" as set, always, and has no modifyOtherKeys.
bool UsesXtermKeyboardModes(const TerminalReport& report) {
  const bool xterm =
      report.version.starts_with(kXtermVersion) || (report.secondary && report.secondary->id == kXtermSecondaryId);
  return report.metaSendsEscape == ModeState::kReset || (xterm && CanChange(report.metaSendsEscape));
}

// Vim's terminal (libvterm, as XTVERSION names it) answers the kitty flags' query and keeps a
// push, but pops nothing, and reports what its own terminal sends it: Alt with a letter, which
// arrives there as Esc and the letter, as CSI 27 u and the letter. The protocol is pushed only on
// terminals that report keys in it.
constexpr std::string_view kLibvtermVersion = "libvterm";

bool ReportsKeysInKittysProtocol(const TerminalReport& report) {
  return report.kittyKeyboard && !report.version.starts_with(kLibvtermVersion);
}

bool TurnsMetaOn(const TerminalDescription& terminal) {
  return terminal.keyboard == KeyboardProtocol::kXtermModifiers && terminal.metaSendsEscapeFound == ModeState::kReset;
}

}  // namespace

TerminalDescription Describe(const TerminalReport& report, ColorDepth depth, bool utf8, bool eraseFills) {
  TerminalDescription terminal;
  terminal.depth = depth;
  // The locale says UTF-8; the terminal, where it answered the probe, says whether it decodes it.
  terminal.utf8 = utf8 && report.decodesUtf8.value_or(true);
  terminal.eraseFills = eraseFills;
  terminal.synchronizedOutput = CanChange(report.synchronizedOutput);
  terminal.leftRightMargins = CanChange(report.leftRightMargins);
  terminal.repeatsAscii = report.repeatsAscii;
  terminal.repeatsGlyphs = report.repeatsGlyphs;
  terminal.metaSendsEscapeFound = report.metaSendsEscape;
  if (ReportsKeysInKittysProtocol(report)) {
    terminal.keyboard = KeyboardProtocol::kKitty;
  } else if (UsesXtermKeyboardModes(report)) {
    terminal.keyboard = KeyboardProtocol::kXtermModifiers;
  }
  return terminal;
}

std::string KeyboardOn(const TerminalDescription& terminal) {
  std::string bytes = terminal.keypadOn;
  if (terminal.keyboard == KeyboardProtocol::kKitty) bytes += kKittyPush;
  if (TurnsMetaOn(terminal)) bytes += kMetaSendsEscapeOn;
  if (terminal.keyboard == KeyboardProtocol::kXtermModifiers) bytes += kModifyOtherKeysOn;
  return bytes;
}

std::string TerminalBack(const TerminalDescription& terminal) {
  std::string bytes;
  if (terminal.keyboard == KeyboardProtocol::kKitty) bytes += kKittyPop;
  if (terminal.keyboard == KeyboardProtocol::kXtermModifiers) bytes += kModifyOtherKeysBack;
  if (TurnsMetaOn(terminal)) bytes += kMetaSendsEscapeOff;
  bytes += terminal.keypadOff;
  if (terminal.synchronizedOutput) bytes += kSynchronizedEnd;
  return bytes;
}

std::string InterruptKeySequence(const TerminalDescription& terminal, unsigned char interruptCharacter) {
  // Ctrl with a letter: the character is 1 for Ctrl-A to 26 for Ctrl-Z, the letter's code 96 more.
  constexpr unsigned char kCtrlA = 1;
  constexpr unsigned char kCtrlZ = 26;
  constexpr unsigned kLetterOffset = 'a' - kCtrlA;
  if (interruptCharacter < kCtrlA || interruptCharacter > kCtrlZ) return {};
  const std::string letter = std::to_string(interruptCharacter + kLetterOffset);
  switch (terminal.keyboard) {
    case KeyboardProtocol::kKitty:
      return "\x1b[" + letter + ";5u";  // CSI code ; Ctrl u
    case KeyboardProtocol::kXtermModifiers:
      return "\x1b[27;5;" + letter + "~";  // CSI 27 ; Ctrl ; code ~
    case KeyboardProtocol::kLegacy:
      break;
  }
  return {};
}

std::string_view UpdateBegin(const TerminalDescription& terminal) {
  return terminal.synchronizedOutput ? kSynchronizedBegin : std::string_view();
}

std::string_view UpdateEnd(const TerminalDescription& terminal) {
  return terminal.synchronizedOutput ? kSynchronizedEnd : std::string_view();
}

}  // namespace crt::console
