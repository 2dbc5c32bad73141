// Stamps, attributes and opening files by their old-system names.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/files/file_attributes.h"
#include "platform/dos/files/file_stamps.h"
#include "platform/dos/files/host_path.h"
#include "platform/dos/host_files.h"
#include "platform/runtime/error_codes.h"
#include "platform/runtime/host_hooks.h"
#include "tests/dos/files_fixture.h"
#include "tests/support/unprivileged_user.h"

namespace dos {
namespace {

using files::PackStamp;

// Stamps are packed from local time, so each test starts with TZ fixed at UTC0 and leaves it
// unset. A test may switch zones halfway without putting the first one back, since TearDown clears
// whatever is set.
class LocalTime : public ::testing::Test {
 protected:
  void SetUp() override { UseZone("UTC0"); }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
  // The tzset call makes the C library take up the new TZ at once; localtime_r, for one, is not
  // required to look at the variable again by itself.
  static void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
};

bool SameParts(const StampParts& a, const StampParts& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.min == b.min &&
         a.sec == b.sec;
}

// Each time goes through PackStamp and back through UnpackStamp, so the table shows what survives
// the trip: even seconds only, in the zone of the row, held within 1980 to 2107.
TEST_F(LocalTime, StampsPackAsFatDateAndTime) {
  struct Case {
    std::time_t time;
    const char* zone;
    StampParts parts;
  };
  // The row that adds 366 days starts one second before 1980 and, 1980 being a leap year, lands on
  // 31 December 1980 at 23:59:59, which comes back as second 58.
  const Case cases[] = {
      {1'000'000'001, "UTC0", {2001, 9, 9, 1, 46, 40}},   // odd seconds round down
      {1'000'000'000, "EST5", {2001, 9, 8, 20, 46, 40}},  // local time, not UTC
      {1'000'000'000, "JST-9", {2001, 9, 9, 10, 46, 40}},
      {0, "UTC0", {1980, 1, 1, 0, 0, 0}},  // before 1980: the first stamp
      {315'532'800, "UTC0", {1980, 1, 1, 0, 0, 0}},
      {315'532'799 + 86'400 * 366, "UTC0", {1980, 12, 31, 23, 59, 58}},
      {4'354'819'200, "UTC0", {2107, 12, 31, 23, 59, 58}},  // after 2107: the last stamp
      {4'354'819'199, "UTC0", {2107, 12, 31, 23, 59, 58}},
  };
  for (const Case& c : cases) {
    UseZone(c.zone);
    const StampParts parts = UnpackStamp(PackStamp(c.time));
    EXPECT_TRUE(SameParts(parts, c.parts))
        << c.time << " in " << c.zone << ": " << parts.year << "-" << parts.month << "-" << parts.day << " "
        << parts.hour << ":" << parts.min << ":" << parts.sec;
  }
  UseZone("UTC0");
  // Checks the bit layout itself, which a round trip alone would not: year 2001 - 1980 = 21 from
  // bit 25, month 9 from bit 21, day 9 from bit 16, hour 1 from bit 11, minute 46 from bit 5, and
  // 40 seconds stored as 20.
  EXPECT_EQ(PackStamp(1'000'000'000), (21U << 25 | 9U << 21 | 9U << 16) | (1U << 11 | 46U << 5 | 20U));
  // Zero unpacks to month 0 and day 0. A time before 1980 packs as 1 January instead, so it stays
  // distinct from the 0 that GetFileStamp returns on failure.
  EXPECT_TRUE(SameParts(UnpackStamp(0), {1980, 0, 0, 0, 0, 0}));
}

class FileStamps : public LocalTime {
 protected:
  // Sets nothing but the handle, so the answer can't come from a bound name. DosError is left as
  // the call set it, for the caller to check.
  static std::uint32_t StampOfHandle(int fd) {
    rt::TextChannel channel;
    channel.handle = fd;
    return GetFileStamp(channel);
  }
  files_test::ScratchDrive drive_;
};

TEST_F(FileStamps, GetFileStampReportsTheFileBehindTheHandle) {
  drive_.File("dated.txt", "x", 1'000'000'001);
  const int file = open(drive_.Path("dated.txt").c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  EXPECT_EQ(StampOfHandle(file), PackStamp(1'000'000'000));
  EXPECT_EQ(DosError, 0);

  // A closed channel asks about handle 0: standard input as a file, a pipe or a terminal.
  const int savedInput = dup(0);
  // Descriptor 0 belongs to the whole test process, so savedInput keeps the original while a file,
  // a pipe and a terminal take its place in turn.
  ASSERT_EQ(dup2(file, 0), 0);
  EXPECT_EQ(StampOfHandle(0), PackStamp(1'000'000'000));
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(dup2(pipeEnds[0], 0), 0);
  // A pipe's time is whatever the host gives it, so only a nonzero stamp can be expected.
  EXPECT_NE(StampOfHandle(0), 0U);
  EXPECT_EQ(DosError, 0);
  int controller = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(dup2(terminal, 0), 0);
  EXPECT_EQ(StampOfHandle(0), 0U);
  EXPECT_EQ(DosError, rt::kInvalidHandle);
  // Standard input goes back before the descriptors are closed, because savedInput is one of them.
  dup2(savedInput, 0);
  for (const int fd : {savedInput, file, pipeEnds[0], pipeEnds[1], controller, terminal}) close(fd);

  EXPECT_EQ(StampOfHandle(1000), 0U);
  EXPECT_EQ(DosError, rt::kInvalidHandle);
}

// A match just found and opened has the stamp that the search saw, once: asked again, the stamp
// is the host's of the moment.
TEST_F(FileStamps, AMatchJustOpenedHasTheStampThatTheSearchSaw) {
  drive_.File("found.txt", "x", 1'000'000'001);
  FindRecord record{};
  FindFirst("D:\\*.TXT", 0, record);
  ASSERT_EQ(DosError, 0);
  rt::HostHooks hooks;
  hooks.openFile = OpenHostFile;  // as start-up installs it
  rt::SetHostHooks(hooks);
  rt::TextChannel probe;
  // The name is the mask's directory part plus the name found, which is how the open is recognised
  // as the search's match.
  rt::Bind(probe, "D:\\" + std::string(record.name.view()));
  rt::OpenRead(probe);
  ASSERT_EQ(rt::LastIoResult(), 0);
  // Moving the host's time after the open makes the two sources differ: the first query must still
  // give the search's 1'000'000'001, rounded down to the even second, and the second the new time.
  drive_.Stamp("found.txt", 2'000'000'001);
  EXPECT_EQ(GetFileStamp(probe), PackStamp(1'000'000'000));
  EXPECT_EQ(GetFileStamp(probe), PackStamp(2'000'000'000));
  rt::Close(probe);
  // The hooks outlast this test, so they are put back to their defaults.
  rt::SetHostHooks({});
}

// The channels here are named but not opened. The last three rows tell apart a missing file, a
// missing directory and an unknown drive; each gives attribute 0, so DosError alone shows the
// failure.
TEST_F(FileStamps, GetFileAttrAsksByTheBoundName) {
  drive_.File("plain.txt");
  drive_.File("ro.txt");
  chmod(drive_.Path("ro.txt").c_str(), 0444);
  drive_.File(".secret");
  drive_.Dir("sub");
  mkfifo(drive_.Path("fifo").c_str(), 0644);
  struct Case {
    const char* name;
    std::uint16_t attr;
    int error;
  };
  const Case cases[] = {
      {"D:\\PLAIN.TXT", Archive, 0},
      {"d:/ro.txt", ReadOnly | Archive, 0},
      {"D:\\SECRET~1", Hidden | Archive, 0},
      {"D:\\SUB", Directory, 0},
      {"D:\\FIFO", SysFile, 0},
      {"D:\\MISSING.TXT", 0, rt::kFileNotFound},
      {"D:\\NODIR\\X.TXT", 0, rt::kPathNotFound},
      {"Q:\\X.TXT", 0, rt::kInvalidDrive},
  };
  for (const Case& c : cases) {
    rt::TextChannel channel;
    channel.name = c.name;
    EXPECT_EQ(GetFileAttr(channel), c.attr) << c.name;
    EXPECT_EQ(DosError, c.error) << c.name;
  }
}

TEST_F(FileStamps, TheExtendedAttributeDecidesWhereAFileCarriesOne) {
  drive_.File("marked.txt");
  const std::string path = drive_.Path("marked.txt");
  if (setxattr(path.c_str(), files::kDosAttribName, "0x23", 4, 0) != 0) {
    GTEST_SKIP() << "user extended attributes unavailable here: errno " << errno;
  }
  rt::TextChannel channel;
  channel.name = "D:\\MARKED.TXT";
  // 0x23 is 0x20 + 0x02 + 0x01: archive, hidden and read-only. The file has no leading dot and its
  // mode was not changed, so the hidden and read-only bits come from the extended attribute, and
  // the refused open below follows from it too.
  EXPECT_EQ(GetFileAttr(channel), ReadOnly | Hidden | Archive);
  int result = 0;
  EXPECT_EQ(OpenHostFile("D:\\MARKED.TXT", rt::ChannelMode::kOutput, result), -1);
  EXPECT_EQ(result, rt::kAccessDenied);

  // A value needs a lower-case 0x and then hex digits to the end, with one closing NUL allowed.
  // The explicit lengths keep the NUL bytes that a plain literal would cut off.
  struct Case {
    std::string value;
    std::optional<std::uint8_t> bits;
  };
  // clang-format off
  const Case cases[] = {
      {"0x20", 0x20}, {std::string("0x1\0", 4), 0x01}, {"0X20", std::nullopt}, {"32", std::nullopt},
      {"0x", std::nullopt}, {"0x2g", std::nullopt}, {std::string("\x03\x00", 2), std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(files::ParseDosAttrib(c.value), c.bits) << c.value;
}

TEST_F(FileStamps, OpenHostFileGivesTheOldSystemsCodes) {
  drive_.File("data.txt", "old");
  drive_.File("ro.txt");
  chmod(drive_.Path("ro.txt").c_str(), 0444);
  drive_.Dir("sub");
  struct Case {
    const char* name;
    rt::ChannelMode mode;
    int result;  // 0 opened
  };
  constexpr auto in = rt::ChannelMode::kInput;
  constexpr auto out = rt::ChannelMode::kOutput;
  // clang-format off
  const Case cases[] = {
      {"D:\\DATA.TXT", in, 0},          {"d:/data.txt", out, 0},         {"D:\\RO.TXT", in, 0},
      {"D:\\RO.TXT", out, 5},           {"D:\\SUB", in, 5},              {"D:\\SUB", out, 5},
      {"D:\\MISSING.TXT", in, 2},       {"D:\\NODIR\\X.TXT", in, 3},     {"D:\\NODIR\\X.TXT", out, 3},
      {"Q:\\X.TXT", in, 15},            {"Q:\\X.TXT", out, 15},          {"D:\\BAD?NAME.TXT", out, 3},
      {"D:\\LONGFILENAME.TXT", out, 3}, {"D:\\SUB\\NEW.TXT", out, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    int result = 0;
    const int fd = OpenHostFile(c.name, c.mode, result);
    // A valid descriptor counts as 0 whatever result holds; the code matters only when the open
    // failed.
    EXPECT_EQ(fd >= 0 ? 0 : result, c.result) << c.name;
    if (fd >= 0) close(fd);
  }
  struct stat info {};
  EXPECT_EQ(stat(drive_.Path("data.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0) << "opening for output truncates";
  EXPECT_EQ(stat(drive_.Path("sub/new.txt").c_str(), &info), 0) << "a new file takes the name in lower case";
}

// Opens a readable and an unreadable file as an unprivileged user, whom permissions bind: 0 when
// the first opens and the second is refused as access denied; else what went wrong, on stderr.
int OpenAsUnprivilegedUser() {
  if (!test_support::DropSuperuser()) {
    std::fprintf(stderr, "cannot become an unprivileged user\n");
    return 1;
  }
  int result = 0;
  // The readable file comes first to show that the drive can be reached as this user; otherwise a
  // refusal of the second could be due to its directory.
  const int readable = OpenHostFile("D:\\OPEN.TXT", rt::ChannelMode::kInput, result);
  if (readable < 0) {
    std::fprintf(stderr, "the readable file gave %d\n", result);
    return 1;
  }
  close(readable);
  const int locked = OpenHostFile("D:\\LOCKED.TXT", rt::ChannelMode::kInput, result);
  if (locked >= 0 || result != rt::kAccessDenied) {
    std::fprintf(stderr, "the unreadable file gave descriptor %d, result %d\n", locked, result);
    return 1;
  }
  return 0;
}

// The root directory is opened to 0755 so that the unprivileged user can pass through it, leaving
// the mode 0 of locked.txt as the only obstacle. The child reports through its exit code, and
// _exit ends it without running the exit handlers inherited from the parent.
TEST_F(FileStamps, OpenHostFileRefusesWhatTheHostForbids) {
  drive_.File("open.txt");
  drive_.File("locked.txt");
  ASSERT_EQ(chmod(drive_.Path("locked.txt").c_str(), 0), 0);
  ASSERT_EQ(chmod(drive_.root().c_str(), 0755), 0);
  // The opens run in a child of their own, which may give up the superuser's rights.
  EXPECT_EXIT(_exit(OpenAsUnprivilegedUser()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace dos
