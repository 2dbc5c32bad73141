#pragma once
// The keys' bytes taken from the terminal as they come, framed as they are taken: the body of a
// control string (a reply of any length, a report) goes at once but for its first byte, so that it
// takes no room and only its ends reach the keyboard's decoder, which then drops the string whole;
// a sequence too long to keep arrives cancelled. The console reads from the terminal only while the
// queue has room, so that what does not fit waits in the terminal's own buffer and no byte is lost.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/host/control_framer.h"

namespace crt::console {

class InputQueue {
 public:
  static constexpr std::size_t kCapacity = 64 * 1024;

  // Never more bytes than Room() gives, but for the keys that start-up took meanwhile: no byte
  // given is dropped, and none adds more than one byte to the queue.
  void Push(std::string_view bytes);
  std::optional<std::uint8_t> Pop();
  bool Empty() const { return bytes_.empty(); }
  std::size_t Size() const { return bytes_.size(); }
  std::size_t Room() const { return bytes_.size() < kCapacity ? kCapacity - bytes_.size() : 0; }
  // Forgets every byte and whatever sequence was open.
  void Clear();

 private:
  std::deque<std::uint8_t> bytes_;
  // As the keyboard's decoder frames the keys (key_decoder.h), so that both find the same ends of
  // strings; C1 bytes are its to read.
  host::ControlFramer framer_{{.ss3Parameters = true}};
  bool bodyBegun_ = false;
  bool stringEnded_ = false;  // the last byte was an Esc that ended a string
};

}  // namespace crt::console
