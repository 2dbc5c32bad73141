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

bool TurnsMetaOn(const TerminalDescription& terminal) {
  return terminal.keyboard == KeyboardProtocol::kXtermModifiers &&
         terminal.meta_sends_escape_found == ModeState::kReset;
}

}  // namespace

TerminalDescription Describe(const TerminalReport& report, ColorDepth depth, bool utf8, bool erase_fills) {
  TerminalDescription terminal;
  terminal.depth = depth;
  terminal.utf8 = utf8;
  terminal.erase_fills = erase_fills;
  terminal.synchronized_output = CanChange(report.synchronized_output);
  terminal.left_right_margins = CanChange(report.left_right_margins);
  terminal.meta_sends_escape_found = report.meta_sends_escape;
  // A terminal that knows xterm's "meta sends escape" well enough to report it takes xterm's other
  // keyboard modes too.
  if (report.kitty_keyboard) {
    terminal.keyboard = KeyboardProtocol::kKitty;
  } else if (CanChange(report.meta_sends_escape)) {
    terminal.keyboard = KeyboardProtocol::kXtermModifiers;
  }
  return terminal;
}

std::string KeyboardOn(const TerminalDescription& terminal) {
  std::string bytes;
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
  if (terminal.synchronized_output) bytes += kSynchronizedEnd;
  return bytes;
}

std::string_view UpdateBegin(const TerminalDescription& terminal) {
  return terminal.synchronized_output ? kSynchronizedBegin : std::string_view();
}

std::string_view UpdateEnd(const TerminalDescription& terminal) {
  return terminal.synchronized_output ? kSynchronizedEnd : std::string_view();
}

}  // namespace crt::console
