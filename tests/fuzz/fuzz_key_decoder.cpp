// Arbitrary bytes, with the Esc timeout passing in between, through the key decoder. Every key is a
// character other than 0 or a scan code that the PC gives; the decoder holds a bounded prefix and
// holds nothing once the time has passed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/crt/keyboard/key_decoder.h"
#include "platform/crt/keyboard/key_sequences.h"

namespace {

using crt::keyboard::Decoded;
using crt::keyboard::Key;
using crt::keyboard::KeyDecoder;
using crt::keyboard::Outcome;
using crt::keyboard::TerminalKeys;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "key decoder: %s\n", what);
  std::abort();
}

// The scan codes that the PC gives for extended keys.
struct ScanRange {
  std::uint8_t first, last;
};
constexpr ScanRange kScanCodes[] = {
    {1, 1},      // Alt-Esc
    {3, 3},      // Ctrl-@
    {14, 28},    // Alt-Backspace, Shift-Tab, Alt-Q to Alt-], Alt-Enter
    {30, 41},    // Alt-A to Alt-`
    {43, 53},    // Alt-\ to Alt-/
    {55, 55},    // Alt with the keypad's *
    {59, 68},    // F1-F10
    {71, 113},   // the cursor and editing keys, the keypad's; Shift, Ctrl and Alt with F1-F10
    {115, 153},  // Ctrl with the cursor keys, Alt with the top row, F11, F12, Ctrl with the keypad
    {155, 155},  // Alt-Left
    {157, 157},  // Alt-Right
    {159, 166},  // Alt with End, Down, PgDn, Ins, Del, the keypad's / and Enter; Alt-Tab
};

bool IsScanCode(std::uint8_t code) {
  for (const ScanRange& range : kScanCodes) {
    if (code >= range.first && code <= range.last) return true;
  }
  return false;
}

void Check(const Decoded& decoded, const KeyDecoder& decoder) {
  if ((decoded.outcome == Outcome::kKeys) != !decoded.keys.empty()) Fail("outcome and keys disagree");
  for (const Key& key : decoded.keys) {
    if (key.extended && !IsScanCode(key.code)) Fail("an extended key without a PC scan code");
    if (!key.extended && key.code == 0) Fail("a 0 character, which would read as an extended key");
  }
  if (decoder.PendingBytes() > crt::keyboard::kMaxSequence) Fail("more pending than a sequence");
  if (!decoder.Pending() && decoder.PendingBytes() != 0) Fail("bytes held while nothing is pending");
}

const TerminalKeys& Terminal(std::uint8_t choice) {
  static const TerminalKeys kTerminals[] = {
      {},
      crt::keyboard::TerminalKeysOf(host::TerminfoEntry::Load("xterm")),
      crt::keyboard::TerminalKeysOf(host::TerminfoEntry::Load("linux")),
      crt::keyboard::TerminalKeysOf(host::TerminfoEntry::Load("rxvt-unicode")),
  };
  return kTerminals[choice % std::size(kTerminals)];
}

}  // namespace

// The first byte picks the terminal's key strings; then pairs of a byte and a flag whose low bit
// lets the timeout pass after the byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  KeyDecoder decoder(Terminal(data[0]));
  for (std::size_t i = 1; i < size; i += 2) {
    Check(decoder.Feed(data[i]), decoder);
    if (i + 1 < size && (data[i + 1] & 1) != 0) {
      Check(decoder.TimePassed(), decoder);
      if (decoder.Pending()) Fail("still pending after the timeout");
    }
  }
  Check(decoder.TimePassed(), decoder);
  if (decoder.Pending()) Fail("still pending after the timeout");
  return 0;
}
