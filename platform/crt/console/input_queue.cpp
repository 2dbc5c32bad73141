#include "platform/crt/console/input_queue.h"

namespace crt::console {

void InputQueue::Push(std::string_view bytes) {
  for (const char byte : bytes) {
    if (size_ == kCapacity) {
      first_ = (first_ + 1) % kCapacity;
      --size_;
    }
    bytes_[(first_ + size_) % kCapacity] = static_cast<std::uint8_t>(byte);
    ++size_;
  }
}

std::optional<std::uint8_t> InputQueue::Pop() {
  if (size_ == 0) return std::nullopt;
  const std::uint8_t byte = bytes_[first_];
  first_ = (first_ + 1) % kCapacity;
  --size_;
  return byte;
}

}  // namespace crt::console
