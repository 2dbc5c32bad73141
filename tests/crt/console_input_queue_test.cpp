// The queue of typed bytes: in order, nothing dropped, and what is no key framed away as it comes
// so that a reply of any length takes no room and reaches the decoder as its two ends alone.
#include <gtest/gtest.h>

#include <string>

#include "platform/crt/console/input_queue.h"
#include "tests/keyboard/decode_helpers.h"

namespace crt::console {
namespace {

using namespace std::literals;

std::string PopAll(InputQueue& queue) {
  std::string bytes;
  while (const std::optional<std::uint8_t> byte = queue.Pop()) bytes += static_cast<char>(*byte);
  return bytes;
}

TEST(InputQueue, StringBodiesGoAsTheyComeLongSequencesArriveCancelled) {
  const std::string huge(100'000, '1');
  const struct {
    std::vector<std::string> pushes;
    std::string queued;
  } rows[] = {
      {{"a\x1bP>|" + huge + "\x1b\\b"}, "a\x1bP>\x1b\\b"},
      {{"a\x1b", "]11;" + huge, huge + "\a", "c"}, "a\x1b]1\ac"},
      {{"\x1b]0;t\x1bP>|" + huge + "\x1b\\c"}, "\x1b]0\x1bP>\x1b\\c"},  // one string ended by the next
      {{"\x1b_\0\x9c\xff\x85"s + huge + "\x1b[A"}, "\x1b_\0\x1b[A"s},   // NUL, C1, invalid UTF-8 inside
      {{"\x1b[" + huge, huge + ";5Ae"},
       "\x1b[" + std::string(64, '1') +
           "\x18"
           "e"},
      {{"\x1b[1;5A\x1bOP\xc3\xa9\x9b"
        "A"},
       "\x1b[1;5A\x1bOP\xc3\xa9\x9b"
       "A"},  // keys as they came, C1 too
  };
  for (const auto& row : rows) {
    InputQueue queue;
    for (const std::string& push : row.pushes) queue.Push(push);
    EXPECT_EQ(keyboard::Printable(PopAll(queue)), keyboard::Printable(row.queued));
  }
}

TEST(InputQueue, GivesItsRoomAndKeepsEveryByte) {
  InputQueue queue;
  queue.Push(std::string(InputQueue::kCapacity - 1, 'k'));
  EXPECT_EQ(queue.Room(), 1u);
  queue.Push("\x03");
  EXPECT_EQ(queue.Room(), 0u);
  queue.Push("xy");  // start-up's keys go in whatever the room
  EXPECT_EQ(queue.Size(), InputQueue::kCapacity + 2);
  EXPECT_EQ(PopAll(queue), std::string(InputQueue::kCapacity - 1, 'k') + "\x03xy");
  EXPECT_EQ(queue.Room(), InputQueue::kCapacity);
}

}  // namespace
}  // namespace crt::console
