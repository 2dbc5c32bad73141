#pragma once
// The keys' bytes taken from the terminal as soon as they come, so that the terminal's own small
// input queue never fills: a full one holds back Ctrl-C, which the terminal only acts on once it
// has room for it. Bounded: beyond its size, the oldest bytes go.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace crt::console {

class InputQueue {
 public:
  static constexpr std::size_t kCapacity = 64 * 1024;

  void Push(std::string_view bytes);
  std::optional<std::uint8_t> Pop();
  bool Empty() const { return size_ == 0; }
  std::size_t Size() const { return size_; }

 private:
  std::array<std::uint8_t, kCapacity> bytes_{};
  std::size_t first_ = 0;
  std::size_t size_ = 0;
};

}  // namespace crt::console
