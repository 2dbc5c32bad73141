// Text channels: the shared pending code, the codes the library sets, the buffering of devices
// and disk files, the devices "NUL" and "CON", and the standard handles.
#include "platform/runtime/text_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos/host_files.h"
#include "platform/runtime/error_codes.h"
#include "platform/runtime/host_hooks.h"
#include "platform/runtime/write.h"
#include "tests/runtime/capture_opener.h"
#include "tests/support/temp_dir.h"

namespace rt {
namespace {

using testing::CaptureOpener;

// Gives -1 when stat fails, so that a missing file is told apart from an empty one, which gives 0.
long FileSize(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size) : -1;
}

// F_GETFD fails on a number that is not open and changes nothing on one that is, so the question
// has no effect on the descriptor.
bool IsOpenDescriptor(int fd) { return fcntl(fd, F_GETFD) >= 0; }

// What can be read from a non-blocking descriptor right now.
std::string Available(int fd) {
  // The loop ends at end of file and also when read fails with EAGAIN, which is an empty pipe that
  // still has a writer. On a blocking descriptor that second case would hang.
  std::string text;
  char chunk[256];
  ssize_t count;
  while ((count = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(count));
  return text;
}

// A standard handle pointed somewhere else for the length of a test.
class RedirectedHandle {
 public:
  // dup keeps the old target alive under another number before dup2 replaces it. If the handle was
  // closed to begin with, saved_ is -1 and the destructor closes the handle again instead of
  // restoring it.
  RedirectedHandle(int handle, int target) : handle_(handle), saved_(dup(handle)) { dup2(target, handle); }
  RedirectedHandle(const RedirectedHandle&) = delete;
  RedirectedHandle& operator=(const RedirectedHandle&) = delete;
  ~RedirectedHandle() {
    if (saved_ >= 0) {
      dup2(saved_, handle_);
      close(saved_);
    } else {
      close(handle_);
    }
  }

 private:
  int handle_;
  int saved_;
};

// A pipe whose read end never blocks.
struct Pipe {
  Pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
      readEnd = ends[0];
      writeEnd = ends[1];
      fcntl(readEnd, F_SETFL, O_NONBLOCK);
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    close(readEnd);
    close(writeEnd);
  }
  int readEnd = -1;
  int writeEnd = -1;
};

// The hooks as start-up gives them, but for the console device: host files are opened by the
// operating-system facility.
HostHooks WithHostFiles() {
  HostHooks hooks;
  hooks.openFile = dos::OpenHostFile;
  return hooks;
}

// Every test of this fixture starts with its own hooks and no pending code, and must read each
// code that it provokes. TearDown fails on a leftover, so it also catches an error in a step that
// the test does not check itself.
class TextChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHostHooks(WithHostFiles());
    // Reading the code clears it. One left over from before would silence the channels of this
    // test.
    LastIoResult();
  }
  void TearDown() override { EXPECT_EQ(LastIoResult(), 0) << "a code was left pending"; }

  test_support::TempDir dir_{"kr"};
};

TEST_F(TextChannelTest, PendingCodeSilencesEveryChannelUntilRead) {
  CaptureOpener first;
  CaptureOpener second(/*device=*/false);
  TextChannel a;
  TextChannel b;
  TextChannel neverOpened;
  BindTo(a, first);
  BindTo(b, second);
  OpenWrite(a);
  OpenWrite(b);

  // This close fails and leaves a code pending. The code is shared, so the writes and flushes
  // below do nothing on channels that are themselves open and sound.
  Close(neverOpened);
  Write(a, "lost");
  WriteLn(b, "lost too");
  Flush(a);
  Flush(b);
  FlushAll();
  EXPECT_EQ(first.Text(), "");
  EXPECT_EQ(second.Text(), "");

  EXPECT_EQ(LastIoResult(), rt::kFileNotOpen);
  // The first read cleared the code, which is what lets the next writes through.
  EXPECT_EQ(LastIoResult(), 0);
  Write(a, "kept");
  WriteLn(b, "kept too");
  Close(a);
  Close(b);
  // The silenced texts were dropped, not put off: only what was written after the read arrives.
  EXPECT_EQ(first.Text(), "kept");
  EXPECT_EQ(second.Text(), "kept too\r\n");
}

TEST_F(TextChannelTest, CloseOfAClosedChannelSets103) {
  CaptureOpener capture;
  TextChannel channel;
  Close(channel);
  EXPECT_EQ(LastIoResult(), rt::kFileNotOpen);

  BindTo(channel, capture);
  OpenWrite(channel);
  Close(channel);
  EXPECT_EQ(LastIoResult(), 0);
  Close(channel);
  EXPECT_EQ(LastIoResult(), rt::kFileNotOpen);
}

TEST_F(TextChannelTest, WritingToAChannelNotOpenForWritingSets105) {
  CaptureOpener capture;
  TextChannel closed;
  BindTo(closed, capture);
  Write(closed, "x");
  EXPECT_EQ(LastIoResult(), rt::kNotOpenForOutput);

  TextChannel reading;
  BindTo(reading, capture);
  // The open succeeds, but a channel open for reading refuses text with the same code as one that
  // was bound and never opened.
  OpenRead(reading);
  WriteLn(reading, "x");
  EXPECT_EQ(LastIoResult(), rt::kNotOpenForOutput);
  Close(reading);
  EXPECT_EQ(capture.Text(), "");
}

TEST_F(TextChannelTest, FailedWriteSets101AtTheEndOfTheStatement) {
  TextChannel full;
  // The name must reach the host's /dev/full, which opens normally and then fails every write with
  // ENOSPC. That separates a failed write from a failed open.
  Bind(full, "\\dev\\full");
  OpenWrite(full);
  ASSERT_EQ(LastIoResult(), 0);
  ASSERT_GT(full.handle, 2);
  PutText(full, "x");
  EXPECT_EQ(LastIoResult(), 0) << "the text waits in the buffer until the statement ends";
  EndStatement(full);
  EXPECT_EQ(LastIoResult(), rt::kDiskWriteError);
  Close(full);
  // The refused text is not tried again: the device would refuse it once more, and the close would
  // leave a code here.
  EXPECT_EQ(LastIoResult(), 0);
}

TEST_F(TextChannelTest, FailedOpenLeavesItsCodeAndTheChannelClosed) {
  TextChannel channel;
  Bind(channel, dir_.Path("missing.txt"));
  channel.handle = 7;  // whatever the record held before
  OpenRead(channel);
  EXPECT_EQ(LastIoResult(), 2);
  EXPECT_EQ(channel.mode, ChannelMode::kClosed);
  // The stale 7 must go, since the channel never owned that descriptor.
  EXPECT_EQ(channel.handle, 0);
  Close(channel);
  EXPECT_EQ(LastIoResult(), rt::kFileNotOpen);
}

// A name that is too long is cut without an error, as TearDown would find a code. The handle goes
// from 9 to 0 although the channel was never open, so binding does not depend on what the record
// held before.
TEST_F(TextChannelTest, BindKeepsSeventyNineCharactersAndClearsTheHandle) {
  TextChannel channel;
  channel.handle = 9;
  Bind(channel, std::string(100, 'a'));
  EXPECT_EQ(channel.name.view(), std::string(79, 'a'));
  EXPECT_EQ(channel.handle, 0);
  EXPECT_EQ(channel.mode, ChannelMode::kClosed);
  EXPECT_EQ(channel.opener, nullptr);
}

TEST_F(TextChannelTest, DiskFileWaitsForAFullBufferOrClose) {
  const std::string path = dir_.Path("out.txt");
  TextChannel file;
  Bind(file, path);
  OpenWrite(file);
  ASSERT_EQ(LastIoResult(), 0);
  EXPECT_TRUE(IsOpenDescriptor(file.handle));

  // This puts 5 bytes in the buffer, "abc" and the CR LF. The 123 that follow fill its 128
  // exactly, so it must go out when it becomes full and not only when a further byte needs room.
  WriteLn(file, "abc");
  EXPECT_EQ(FileSize(path), 0);
  Write(file, std::string(123, 'x'));
  EXPECT_EQ(FileSize(path), 128) << "a full buffer is passed on at once";
  Write(file, "tail");
  EXPECT_EQ(FileSize(path), 128);

  // Close sets the handle to 0, so the number is kept here to check afterwards that the descriptor
  // itself was closed.
  const int fd = file.handle;
  Close(file);
  // The 4 bytes of "tail" were still held: 128 + 4 = 132.
  EXPECT_EQ(FileSize(path), 132);
  EXPECT_EQ(file.handle, 0);
  EXPECT_FALSE(IsOpenDescriptor(fd));
}

TEST_F(TextChannelTest, DeviceReceivesItsTextAtTheEndOfEveryStatement) {
  const std::string path = dir_.Path("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // The reader comes first, because opening a FIFO for writing waits for one. O_NONBLOCK lets this
  // open return while there is no writer yet, and lets Available find the FIFO empty without
  // waiting.
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);

  TextChannel device;
  Bind(device, path);
  OpenWrite(device);
  ASSERT_EQ(LastIoResult(), 0);
  PutText(device, "abc");
  EXPECT_EQ(Available(reader), "");
  EndStatement(device);
  EXPECT_EQ(Available(reader), "abc");
  WriteLn(device, "def");
  EXPECT_EQ(Available(reader), "def\r\n");
  Close(device);
  close(reader);
}

TEST_F(TextChannelTest, FullBufferIsPassedOnBeforeTheStatementEnds) {
  CaptureOpener capture;
  TextChannel channel;
  BindTo(channel, capture);
  OpenWrite(channel);
  // 300 characters are two full buffers of 128 and a rest of 44, which stays behind until the
  // statement ends.
  PutText(channel, std::string(300, 'y'));
  ASSERT_EQ(capture.pieces.size(), 2U);
  EXPECT_EQ(capture.pieces[0].size(), 128U);
  EXPECT_EQ(capture.pieces[1].size(), 128U);
  EndStatement(channel);
  EXPECT_EQ(capture.Text(), std::string(300, 'y'));
  Close(channel);
}

TEST_F(TextChannelTest, NulOpensInAnyCaseAndDiscards) {
  for (const char* name : {"NUL", "nul", "Nul"}) {
    TextChannel channel;
    Bind(channel, name);
    OpenWrite(channel);
    ASSERT_EQ(LastIoResult(), 0) << name;
    EXPECT_GT(channel.handle, 2) << name;
    // With the line end these are 1002 bytes, far more than one buffer, so the device has to
    // accept real writes and not only the open.
    WriteLn(channel, std::string(1000, 'z'));
    Close(channel);
    EXPECT_EQ(LastIoResult(), 0) << name;
    // The channel is opened again without a new Bind: its name outlives the close.
    OpenRead(channel);
    EXPECT_EQ(LastIoResult(), 0) << name;
    Close(channel);
  }
}

TEST_F(TextChannelTest, ConOpensTheInstalledConsoleInAnyCase) {
  CaptureOpener console;
  HostHooks hooks = WithHostFiles();
  hooks.consoleDevice = &console;
  SetHostHooks(hooks);
  TextChannel channel;
  Bind(channel, "con");
  OpenWrite(channel);
  ASSERT_EQ(LastIoResult(), 0);
  Write(channel, "menu");
  // The capture counts as a device unless told otherwise, so the text is there at the end of the
  // statement, before the close.
  EXPECT_EQ(console.Text(), "menu");
  Close(channel);
  EXPECT_TRUE(console.closed);
}

// Before the text-screen facility installs it there is no console device. A process of its own
// for this test: the other tests install one.
TEST(TextChannelDeathTest, ConWithoutAConsoleFailsWithCode2) {
  // In this style the child starts the test binary again and runs only this test, so a console
  // installed by an earlier test is not inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child answers through its exit code: the pending code when the channel stayed closed, or
  // 100 when the open went through after all.
  EXPECT_EXIT(
      {
        TextChannel channel;
        Bind(channel, "CON");
        OpenWrite(channel);
        _exit(channel.mode == ChannelMode::kClosed ? LastIoResult() : 100);
      },
      ::testing::ExitedWithCode(2), "");
}

TEST_F(TextChannelTest, StandardOutputIsHandleOneAndStaysOpen) {
  Pipe pipe;
  RedirectedHandle redirected(1, pipe.writeEnd);
  TextChannel channel;
  Bind(channel, "");
  OpenWrite(channel);
  ASSERT_EQ(LastIoResult(), 0);
  EXPECT_EQ(channel.handle, 1);
  Write(channel, "echo");
  // Taken before the close, so that the text must have come through at the end of the statement
  // and not by the final flush.
  const std::string seen = Available(pipe.readEnd);
  Close(channel);
  EXPECT_EQ(seen, "echo") << "a pipe is a device";
  EXPECT_EQ(channel.handle, 0);
  // The channel only borrows a standard handle: Close forgets the number but leaves the descriptor
  // open for the rest of the program.
  EXPECT_TRUE(IsOpenDescriptor(1));
}

TEST_F(TextChannelTest, StandardOutputToARegularFileIsBufferedLikeADiskFile) {
  const std::string path = dir_.Path("redir.txt");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  {
    RedirectedHandle redirected(1, fd);
    TextChannel channel;
    Bind(channel, "");
    OpenWrite(channel);
    WriteLn(channel, "result");
    // The same handle 1 that passed text on at once for a pipe now holds it, so what lies behind
    // the handle decides the buffering, not its number.
    EXPECT_EQ(FileSize(path), 0);
    Close(channel);
    // "result" and the CR LF make 6 + 2 = 8 bytes.
    EXPECT_EQ(FileSize(path), 8);
    EXPECT_TRUE(IsOpenDescriptor(1));
  }
  close(fd);
}

TEST_F(TextChannelTest, StandardInputIsHandleZeroAndStaysOpen) {
  Pipe pipe;
  RedirectedHandle redirected(0, pipe.readEnd);
  TextChannel channel;
  Bind(channel, "");
  OpenRead(channel);
  ASSERT_EQ(LastIoResult(), 0);
  EXPECT_EQ(channel.handle, 0);
  // A closed channel has handle 0 too, so only the mode shows that this one is open on standard
  // input.
  EXPECT_EQ(channel.mode, ChannelMode::kInput);
  Close(channel);
  EXPECT_EQ(LastIoResult(), 0);
  EXPECT_TRUE(IsOpenDescriptor(0));
}

TEST_F(TextChannelTest, OpeningOrBindingAnOpenChannelClosesItFirst) {
  // Not a device, so the text stays in the buffer and the test can see that the implied close
  // writes it out.
  CaptureOpener first(/*device=*/false);
  TextChannel channel;
  BindTo(channel, first);
  OpenWrite(channel);
  Write(channel, "held");
  OpenWrite(channel);
  EXPECT_TRUE(first.closed);
  EXPECT_EQ(first.Text(), "held");

  Write(channel, " again");
  // Binding writes out and closes the old target before it takes the new name; otherwise " again"
  // would be lost or go to the wrong place.
  Bind(channel, "NUL");
  EXPECT_EQ(first.Text(), "held again");
  EXPECT_EQ(channel.mode, ChannelMode::kClosed);
}

TEST_F(TextChannelTest, FlushAllWritesOutEveryOpenOutputChannel) {
  const std::string one = dir_.Path("one.txt");
  const std::string two = dir_.Path("two.txt");
  TextChannel first;
  TextChannel second;
  Bind(first, one);
  Bind(second, two);
  OpenWrite(first);
  OpenWrite(second);
  {
    // Destroyed while open: it must leave the list behind.
    TextChannel local;
    Bind(local, dir_.Path("local.txt"));
    OpenWrite(local);
    Write(local, "gone");
  }
  Write(first, "1");
  Write(second, "22");
  EXPECT_EQ(FileSize(one), 0);
  FlushAll();
  EXPECT_EQ(FileSize(one), 1);
  EXPECT_EQ(FileSize(two), 2);
  Close(first);
  // The closed channel must be passed over without a code. A pending one would swallow the next
  // write, and the second file would stay at 2 bytes instead of growing to 2 + 3 = 5.
  FlushAll();
  Write(second, "333");
  FlushAll();
  EXPECT_EQ(FileSize(two), 5);
  Close(second);
}

}  // namespace
}  // namespace rt
