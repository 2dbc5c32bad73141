/*
 * Feeds terminal bytes to the decoder until a code is queued, then hands the queue out one code
 * per call.
 */
#include "platform/crt/keyboard/key_reader.h"

#include <utility>

namespace crt::keyboard {

KeyReader::KeyReader(ByteSource& source, TerminalKeys terminalKeys, KeyAction act, bool bsIsCtrlBackspace)
    : source_(source), decoder_(std::move(terminalKeys), bsIsCtrlBackspace), act_(act) {}

std::uint8_t KeyReader::Read() {
  while (codes_.empty()) {
    // Only a pending key limits the wait; once that passes, TimePassed settles the held bytes and
    // the next wait is unbounded.
    const std::optional<std::uint8_t> byte = source_.Next(decoder_.Pending() ? kEscTimeoutMs : -1);
    const Decoded decoded = byte ? decoder_.Feed(*byte) : decoder_.TimePassed();
    for (const Key& key : decoded.keys) {
      if (act_ != nullptr && act_(key)) continue;
      if (key.extended) codes_.push_back(0);
      codes_.push_back(key.code);
    }
  }
  const std::uint8_t code = codes_.front();
  codes_.pop_front();
  return code;
}

}  // namespace crt::keyboard
