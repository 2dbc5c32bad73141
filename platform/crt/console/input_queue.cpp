#include "platform/crt/console/input_queue.h"

#include <utility>

namespace crt::console {
namespace {

constexpr std::uint8_t kCancel = 0x18;  // CAN: the decoder drops the sequence that it ends
constexpr std::uint8_t kEsc = 0x1B;

}  // namespace

void InputQueue::Push(std::string_view bytes) {
  using Place = host::ControlFramer::Place;
  using Step = host::ControlFramer::Step;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    const Place before = framer_.place();
    const Step step = framer_.Feed(byte);
    const Place after = framer_.place();
    // A string's body but for its first byte, which tells the decoder that a body has begun
    // (Esc and an opener alone are Alt with it), and what a sequence too long to keep brings
    // beyond its bound. The byte after an Esc that ended a string begins something new.
    const bool afterEnd = std::exchange(stringEnded_, before == Place::kString && byte == kEsc && step != Step::kOpen);
    if (step == Step::kOpen && before == Place::kString && after == Place::kString && !afterEnd) {
      if (std::exchange(bodyBegun_, true)) continue;
    } else {
      bodyBegun_ = false;
    }
    if (step == Step::kOpen && after == Place::kSequence && framer_.Overflowed()) continue;
    const bool truncated = step == Step::kSequence && framer_.sequence().truncated && !framer_.sequence().IsString();
    bytes_.push_back(truncated ? kCancel : byte);
  }
}

std::optional<std::uint8_t> InputQueue::Pop() {
  if (bytes_.empty()) return std::nullopt;
  const std::uint8_t byte = bytes_.front();
  bytes_.pop_front();
  return byte;
}

void InputQueue::Clear() {
  bytes_.clear();
  framer_.Reset();
  bodyBegun_ = stringEnded_ = false;
}

}  // namespace crt::console
