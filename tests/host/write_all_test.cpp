// Writing all of a text: the one loop on scripted calls (short writes, interruptions, a full
// queue, failures), and its forms on real pipes and files (the deadline, the give-up descriptor,
// a reader slower than the writer, a write at an offset).
#include "platform/host/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/deadline.h"
#include "platform/host/unique_fd.h"
#include "platform/host/write_loop.h"

namespace host {
namespace {

// One scripted call: what it returns, the errno of a failure, and, after EAGAIN, whether the
// wait for room says to go on.
struct Call {
  ssize_t returns;
  int error = 0;
  bool waitGoesOn = false;
};

// The two vectors run in parallel: entry i of doneAtEachCall is the count of bytes already taken
// when call i is made. Calls returning 2, 3 and 1 are thus made at 0, 2 and 5.
struct LoopRow {
  const char* what;
  std::vector<Call> calls;
  bool result;
  std::vector<std::size_t> doneAtEachCall;
};

TEST(PutAll, GoesOnThroughShortWritesInterruptionsAndAFullQueueOnlyWhileTheWaitAllows) {
  const LoopRow rows[] = {
      {"all at once", {{6}}, true, {0}},
      {"short writes", {{2}, {3}, {1}}, true, {0, 2, 5}},
      {"interrupted", {{-1, EINTR}, {4}, {-1, EINTR}, {2}}, true, {0, 0, 4, 4}},
      {"full, then room", {{1}, {-1, EAGAIN, true}, {5}}, true, {0, 1, 1}},
      {"full, the wait gives up", {{3}, {-1, EAGAIN, false}}, false, {0, 3}},
      {"nothing taken", {{2}, {0}}, false, {0, 2}},
      {"failed", {{-1, EIO}}, false, {0}},
  };
  const std::string_view text = "abcdef";
  for (const LoopRow& row : rows) {
    SCOPED_TRACE(row.what);
    std::size_t next = 0;
    std::vector<std::size_t> doneSeen;
    std::string written;
    const auto put = [&](std::string_view rest, std::size_t done) -> ssize_t {
      EXPECT_EQ(rest, text.substr(done));
      doneSeen.push_back(done);
      // at() throws if the loop makes more calls than the row scripts; the check of next after the
      // loop catches too few.
      const Call& call = row.calls.at(next++);
      if (call.returns < 0) errno = call.error;
      if (call.returns > 0) written += rest.substr(0, static_cast<std::size_t>(call.returns));
      return call.returns;
    };
    // put has already moved next on, so the call that met the full queue is the one before it.
    const auto waitForRoom = [&] { return row.calls.at(next - 1).waitGoesOn; };
    EXPECT_EQ(detail::PutAll(text, put, waitForRoom), row.result);
    EXPECT_EQ(doneSeen, row.doneAtEachCall);
    EXPECT_EQ(next, row.calls.size());
    // A row that fails may still have delivered a part, such as "abc" before the wait gives up, so
    // the text is compared on success only.
    if (row.result) {
      EXPECT_EQ(written, text);
    }
  }
}

// A pipe whose write end does not block, filled until it takes no more.
struct FullPipe {
  UniqueFd reader;
  UniqueFd writer;
  FullPipe() {
    std::array<int, 2> ends{};
    EXPECT_EQ(pipe2(ends.data(), O_NONBLOCK | O_CLOEXEC), 0);
    reader.Reset(ends[0]);
    writer.Reset(ends[1]);
    const std::string block(4096, 'x');
    // Ends at the first write that fails, which needs O_NONBLOCK: on a blocking pipe that write
    // would hang. On Linux a block of 4096 bytes goes in whole or not at all.
    while (write(writer.get(), block.data(), block.size()) > 0) {
    }
  }
};

using Clock = std::chrono::steady_clock;

TEST(WriteAllWaiting, GivesUpAtTheDeadlineOnAQueueThatStaysFull) {
  FullPipe pipe;
  // Read before the deadline is set, so the time measured includes the full 50 ms.
  const auto start = Clock::now();
  const timespec deadline = DeadlineAfter(50);
  EXPECT_FALSE(WriteAllWaiting(pipe.writer.get(), "more", -1, &deadline));
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(50));
  EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST(WriteAllWaiting, GivesUpWhenTheGiveUpDescriptorBecomesReadable) {
  FullPipe pipe;
  std::array<int, 2> giveUp{};
  ASSERT_EQ(pipe2(giveUp.data(), O_CLOEXEC), 0);
  const UniqueFd giveUpReader(giveUp[0]);
  const UniqueFd giveUpWriter(giveUp[1]);
  std::thread signaller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(write(giveUpWriter.get(), "!", 1), 1);
  });
  // With no deadline and nobody draining the pipe, only the signaller's byte can end this wait.
  EXPECT_FALSE(WriteAllWaiting(pipe.writer.get(), "more", giveUpReader.get(), nullptr));
  signaller.join();
}

TEST(WriteAllWaiting, DeliversEveryByteToAReaderSlowerThanTheWriter) {
  FullPipe pipe;
  std::string text;
  // Over 1 MiB, far more than a pipe holds by default, so the writer has to wait repeatedly. The
  // running numbers make a lost or swapped piece show.
  for (int i = 0; text.size() < 1 << 20; ++i) text += std::to_string(i) + ' ';
  std::string received;
  std::thread reader([&] {
    std::string drained;
    std::array<char, 8192> chunk{};
    for (;;) {
      const ssize_t got = read(pipe.reader.get(), chunk.data(), chunk.size());
      if (got == 0) break;
      if (got > 0) {
        drained.append(chunk.data(), static_cast<std::size_t>(got));
      } else {
        // The read end does not block either: an empty pipe gives -1, while 0 comes only once the
        // write end is closed.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    received = drained;
  });
  const timespec deadline = DeadlineAfter(60'000);
  EXPECT_TRUE(WriteAllWaiting(pipe.writer.get(), text, -1, &deadline));
  // Closing the write end gives the reader its end of file; without it the join would never
  // return.
  pipe.writer.Reset();
  reader.join();
  // The filler 'x' bytes arrive first, so only the tail is compared. This check keeps the
  // subtraction below from wrapping.
  ASSERT_GE(received.size(), text.size());
  EXPECT_EQ(received.substr(received.size() - text.size()), text);
}

TEST(WriteAll, FailsOnAFullQueueWithoutWaiting) {
  FullPipe pipe;
  EXPECT_FALSE(WriteAll(pipe.writer.get(), "more"));
}

TEST(WriteAllAt, WritesAtTheOffsetAndLeavesTheDescriptorsOwn) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const int fd = fileno(file);
  ASSERT_TRUE(WriteAll(fd, "0123456789"));
  ASSERT_TRUE(WriteAllAt(fd, "ab", 3));
  // Still 10 from the first write; seeking to 3 and writing two bytes would have left 5.
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 10);
  // Zeroed and longer than the ten bytes read, so the text ends in a NUL.
  std::array<char, 16> back{};
  EXPECT_EQ(pread(fd, back.data(), back.size(), 0), 10);
  EXPECT_EQ(std::string(back.data()), "012ab56789");
  // Closes fd as well, which belongs to the stream.
  std::fclose(file);
}

}  // namespace
}  // namespace host
