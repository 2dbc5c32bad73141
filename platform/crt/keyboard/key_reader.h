#pragma once
// Keys read one code at a time, as the PC delivers them, from a source of terminal bytes.
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/crt/keyboard/key_decoder.h"

namespace crt::keyboard {

// Long enough for the bytes of one sequence to arrive together over a slow link, short enough
// that a lone Esc does not feel late. Under the kitty keyboard protocol the Esc key is a whole
// sequence of its own and never waits.
inline constexpr int kEscTimeoutMs = 100;

// Where the bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte, waiting at most timeoutMs (negative: as long as it takes). Nothing when the
  // time passed first.
  virtual std::optional<std::uint8_t> Next(int timeoutMs) = 0;
};

// A key that acts at once rather than being read (Ctrl-C as a sequence): true when it was taken.
using KeyAction = bool (*)(Key key);

class KeyReader {
 public:
  // bsIsCtrlBackspace: as for KeyDecoder.
  KeyReader(ByteSource& source, TerminalKeys terminalKeys, KeyAction act = nullptr, bool bsIsCtrlBackspace = false);

  // Waits for a key and gives its character; an extended key gives 0, and its scan code at the
  // next call without reading further. Bytes are taken only until a key is complete, so keys
  // typed ahead stay with the source.
  std::uint8_t Read();
  // An extended key's scan code is due: the next Read gives it without reading.
  bool CodeWaiting() const { return !codes_.empty(); }

 private:
  ByteSource& source_;
  KeyDecoder decoder_;
  KeyAction act_;
  std::deque<std::uint8_t> codes_;
};

}  // namespace crt::keyboard
