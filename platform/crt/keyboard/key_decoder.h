#pragma once
// Turns the bytes that a terminal sends for keys into the PC's key codes. Pure: the bytes are fed
// in one at a time and the Esc timeout comes in as an event, so no terminal and no clock are
// involved.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crt/keyboard/key_codes.h"
#include "platform/crt/keyboard/terminal_keys.h"
#include "platform/crt/keyboard/utf8_decoder.h"

namespace crt::keyboard {

enum class Outcome {
  kKeys,      // keys are ready (a new prefix may be pending behind them)
  kNeedMore,  // nothing delivered or dropped: the bytes so far are the start of a key
  kDropped,   // bytes that are no key were dropped: an unknown sequence, a character that code
              // page 437 lacks, invalid UTF-8
};

struct Decoded {
  Outcome outcome;
  // In the order typed. One byte can finish more than one key: Esc and a character that has no
  // Alt code give both, and a byte that cuts a pending key short gives its own key as well.
  std::vector<Key> keys;
};

class KeyDecoder {
 public:
  // bsIsCtrlBackspace: the terminal sends BS for Ctrl-Backspace and never for Ctrl-H (see
  // console::BsIsCtrlBackspace).
  explicit KeyDecoder(TerminalKeys terminalKeys = {}, bool bsIsCtrlBackspace = false);

  Decoded Feed(std::uint8_t byte);
  // The Esc timeout passed with no further byte: what is pending is resolved, so that nothing
  // stays pending. A lone Esc is the Esc key, Esc and a key Alt with it; the start of a
  // sequence, of a control string or of a UTF-8 character is dropped.
  Decoded TimePassed();

  bool Pending() const;
  // The bytes held for a pending key; never more than kMaxSequence.
  std::size_t PendingBytes() const;

 private:
  struct Step {
    std::vector<Key> keys;
    bool dropped = false;
    Decoded Finish() &&;
  };

  void Take(std::uint8_t byte, Step& step);
  void TakeInSequence(char byte, Step& step);
  void TakeUtf8(std::uint8_t byte, Step& step);
  void TakeC1(char32_t control, Step& step);
  void TakeInString(char byte, Step& step);
  void Resolve(std::string_view held, Step& step) const;
  std::optional<Key> ExactKeyString(std::string_view bytes) const;

  TerminalKeys terminalKeys_;
  bool bsIsCtrlBackspace_;
  std::string sequence_;       // the bytes of a pending sequence, from its Esc
  bool skipping_ = false;      // in a sequence too long to keep, or opened by C1, up to its final byte
  bool inString_ = false;      // in a control string, up to its terminator
  bool stringEscape_ = false;  // in it, just after an Esc: ST if a backslash follows
  Utf8Decoder utf8_;
};

}  // namespace crt::keyboard
