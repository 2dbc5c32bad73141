// The queue of typed bytes: in order, and beyond its size the oldest go, never the newest (the
// newest may be the Ctrl-C that the user pressed to get out).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/crt/console/input_queue.h"

namespace crt::console {
namespace {

std::string PopAll(InputQueue& queue) {
  std::string bytes;
  while (const std::optional<std::uint8_t> byte = queue.Pop()) bytes += static_cast<char>(*byte);
  return bytes;
}

TEST(InputQueue, GivesTheBytesInOrderAcrossItsEnd) {
  auto queue = std::make_unique<InputQueue>();
  const std::string block(InputQueue::kCapacity - 2, 'a');
  queue->Push(block);
  EXPECT_EQ(PopAll(*queue), block);
  queue->Push("xyz");  // wraps round the end of the store
  EXPECT_EQ(PopAll(*queue), "xyz");
  EXPECT_TRUE(queue->Empty());
  EXPECT_EQ(queue->Pop(), std::nullopt);
}

TEST(InputQueue, DropsTheOldestBeyondItsSize) {
  auto queue = std::make_unique<InputQueue>();
  queue->Push("old");
  queue->Push(std::string(InputQueue::kCapacity - 1, 'k'));
  queue->Push("\x03");
  EXPECT_EQ(queue->Size(), InputQueue::kCapacity);
  EXPECT_EQ(PopAll(*queue), std::string(InputQueue::kCapacity - 1, 'k') + "\x03");
}

}  // namespace
}  // namespace crt::console
