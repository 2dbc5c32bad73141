#pragma once
// Turns the bytes that a terminal sends for keys into the PC's key codes. Pure: the bytes are fed
// in one at a time and the Esc timeout comes in as an event, so no terminal and no clock are
// involved.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crt/keyboard/key_codes.h"
#include "platform/crt/keyboard/terminal_keys.h"
#include "platform/crt/keyboard/utf8_decoder.h"
#include "platform/host/control_framer.h"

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
  // stays pending. A lone Esc is the Esc key, Esc and a key Alt with it; the start of a UTF-8
  // character is dropped. Inside a sequence with parameters or inside a control string, the
  // rest is still to come (a reply cut by a gap): it is dropped whole when it ends, and keys
  // follow after that.
  Decoded TimePassed();

  // Whether the timeout would resolve something.
  bool Pending() const;
  // The bytes held for a pending key; never more than kMaxSequence.
  std::size_t PendingBytes() const;

 private:
  struct Step {
    std::vector<Key> keys;
    bool dropped = false;
    Decoded Finish() &&;
  };
  // What a sequence that the framer has ended still takes, byte by byte.
  // (or, for a terminal's own key string that goes on past where a sequence ends, the rest of it).
  enum class Tail : std::uint8_t { kNone, kLinuxFunctionKey, kX10Mouse, kKeyString };

  void Take(std::uint8_t byte, Step& step);
  void TakeUtf8(std::uint8_t byte, Step& step);
  void TakeC1(std::uint8_t control, Step& step);
  void TakeInString(std::uint8_t byte, Step& step);
  void TakeAfterEsc(std::uint8_t byte, Step& step);
  void TakeInSequence(std::uint8_t byte, Step& step);
  void TakeTail(std::uint8_t byte, Step& step);
  void Finish(const host::ControlSequence& sequence, bool keyStringGoesOn, Step& step);
  void HoldForKeyString();
  void TakeInKeyString(std::uint8_t byte, Step& step);
  void AddPress(std::optional<KeyPress> press, Step& step) const;
  void CutShort(std::uint8_t byte, Step& step);
  void Resolve(std::string_view held, Step& step) const;
  void Forget();
  std::optional<Key> ExactKeyString(std::string_view bytes) const;

  TerminalKeys terminalKeys_;
  bool bsIsCtrlBackspace_;
  host::ControlFramer framer_;
  std::string sequence_;      // the bytes of a pending sequence, from its Esc, as far as kept
  bool overflowed_ = false;   // the sequence is longer than kMaxSequence
  bool committed_ = false;    // a sequence dropped whole when it ends: opened by C1, or timed out
  bool stringEnded_ = false;  // an Esc just ended a control string: ST if a backslash follows
  Tail tail_ = Tail::kNone;
  std::size_t tailBytes_ = 0;
  Utf8Decoder utf8_;
};

}  // namespace crt::keyboard
