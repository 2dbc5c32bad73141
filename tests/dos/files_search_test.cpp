// Directory search: masks, attribute rules, the label, error codes and searches side by side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/files/directory_listing.h"
#include "platform/dos/files/dos_names.h"
#include "platform/dos/files/file_attributes.h"
#include "platform/dos/files/file_stamps.h"
#include "platform/dos/files/lookup_context.h"
#include "platform/dos/host_files.h"
#include "platform/host/unique_fd.h"
#include "platform/runtime/error_codes.h"
#include "tests/dos/files_fixture.h"
#include "tests/support/deep_directory.h"
#include "tests/support/temp_dir.h"

namespace dos {
namespace {

using Names = std::vector<std::string>;

// A search's names in the order FindFirst and FindNext give them, and the code that ended it.
struct Listing {
  Names names;
  int endCode = 0;
};

Listing Search(const std::string& mask, std::uint16_t attr) {
  FindRecord record{};
  Listing listing;
  for (FindFirst(mask, attr, record); DosError == 0; FindNext(record)) listing.names.emplace_back(record.name.view());
  listing.endCode = DosError;
  return listing;
}

class DirectorySearch : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_.File("readme.txt", "twelve bytes", kStamp);
    drive_.File("ro.txt");
    chmod(drive_.Path("ro.txt").c_str(), 0444);
    drive_.File(".hidden");
    drive_.File("prog.exe");
    drive_.File("TOOL.EXE");
    drive_.File("noext");
    drive_.Dir("sub");
    drive_.File("sub/inner.exe");
    mkfifo(drive_.Path("pipe").c_str(), 0644);
  }

  static constexpr std::time_t kStamp = 1'000'000'000;  // 2001-09-09 01:46:40 UTC
  files_test::ScratchDrive drive_;
};

TEST_F(DirectorySearch, ListsMatchesInHostNameOrderByTheAttributeRules) {
  struct Case {
    const char* mask;
    std::uint16_t attr;
    Names names;
  };
  const Case cases[] = {
      {"D:\\*.*", 0, {"TOOL.EXE", "NOEXT", "PROG.EXE", "README.TXT", "RO.TXT"}},
      {"D:\\*.*", Hidden, {"HIDDEN~1", "TOOL.EXE", "NOEXT", "PROG.EXE", "README.TXT", "RO.TXT"}},
      {"D:\\*.*", SysFile, {"TOOL.EXE", "NOEXT", "PIPE", "PROG.EXE", "README.TXT", "RO.TXT"}},
      {"D:\\*.*", Directory, {"TOOL.EXE", "NOEXT", "PROG.EXE", "README.TXT", "RO.TXT", "SUB"}},
      {"d:/*.exe", ReadOnly | Hidden | Archive, {"TOOL.EXE", "PROG.EXE"}},
      {"D:\\*", 0, {"NOEXT"}},
      {"D:\\?????.*", 0, {"TOOL.EXE", "NOEXT", "PROG.EXE", "RO.TXT"}},
      {"D:\\r*.txt", 0, {"README.TXT", "RO.TXT"}},
      {"D:\\hidden~1", Hidden, {"HIDDEN~1"}},
      {"D:\\SUB\\*.*", 0, {"INNER.EXE"}},
      {"D:\\SUB\\*.*", Directory, {".", "..", "INNER.EXE"}},
      {"D:\\SUB\\*", Directory, {".", ".."}},
  };
  for (const Case& c : cases) {
    const Listing listing = Search(c.mask, c.attr);
    EXPECT_EQ(listing.names, c.names) << c.mask << " attr " << c.attr;
    EXPECT_EQ(listing.endCode, 18) << c.mask;
  }
}

TEST_F(DirectorySearch, FindsTheLabelOnlyInTheRootAndOnlyWhenAskedFor) {
  std::string base = drive_.root().substr(drive_.root().rfind('/') + 1);
  const std::string upper = files::UpperName(base);
  const std::string label = upper.size() > 8 ? upper.substr(0, 8) + "." + upper.substr(8, 3) : upper;
  EXPECT_EQ(Search("D:\\*.*", VolumeID).names, Names{label});
  const Names everything = Search("D:\\*.*", AnyFile).names;
  ASSERT_EQ(everything.size(), 9U);
  EXPECT_EQ(everything.front(), label);
  EXPECT_EQ(everything[1], "HIDDEN~1");
  EXPECT_TRUE(Search("D:\\SUB\\*.*", VolumeID).names.empty());
  FindRecord record{};
  FindFirst("D:\\*.*", VolumeID, record);
  EXPECT_EQ(record.attr, VolumeID);

  // A label longer than 8 characters shows as 8.3; one longer than 11 is cut.
  drive_.Dir("sub/Backup disk 2024");
  dos::files::FacilityLookups().drives.Follow("D=" + drive_.root() + ";E=" + drive_.Path("sub/Backup disk 2024"));
  EXPECT_EQ(Search("E:\\*.*", VolumeID).names, Names{"BACKUP_D.ISK"});
}

TEST_F(DirectorySearch, FillsTheRecordsFields) {
  setenv("TZ", "UTC0", 1);
  tzset();
  FindRecord record{};
  FindFirst("D:\\README.TXT", 0, record);
  ASSERT_EQ(DosError, 0);
  EXPECT_EQ(record.name.view(), "README.TXT");
  EXPECT_EQ(record.attr, Archive);
  EXPECT_EQ(std::uint32_t{record.size}, 12U);
  EXPECT_EQ(std::uint32_t{record.time}, files::PackStamp(kStamp));
  FindFirst("D:\\RO.TXT", 0, record);
  EXPECT_EQ(record.attr, ReadOnly | Archive);
  FindFirst("D:\\PIPE", SysFile, record);
  EXPECT_EQ(record.attr, SysFile);
  FindFirst("D:\\SUB", Directory, record);
  EXPECT_EQ(record.attr, Directory);
  EXPECT_EQ(std::uint32_t{record.size}, 0U);
}

TEST_F(DirectorySearch, ReportsNoMatchAndMissingDirectories) {
  struct Case {
    const char* mask;
    int code;
  };
  const Case cases[] = {
      {"D:\\*.zip", 18}, {"D:\\NODIR\\*.*", 3}, {"D:\\README.TXT\\*.*", 3}, {"Q:\\*.*", 3}, {"D:\\SUB\\", 18},
  };
  for (const Case& c : cases) {
    FindRecord record{};
    FindFirst(c.mask, AnyFile, record);
    EXPECT_EQ(DosError, c.code) << c.mask;
  }
  FindRecord zeroed{};
  FindNext(zeroed);
  EXPECT_EQ(DosError, 18);
  FindRecord finished{};
  FindFirst("D:\\NOEXT", 0, finished);
  FindNext(finished);
  FindNext(finished);
  EXPECT_EQ(DosError, 18);
}

TEST_F(DirectorySearch, KeepsEverySearchInItsOwnRecord) {
  FindRecord exes{};
  FindRecord sub{};
  Names seen;
  FindFirst("D:\\*.EXE", 0, exes);
  FindFirst("D:\\SUB\\*.*", Directory, sub);
  seen.emplace_back(exes.name.view());
  seen.emplace_back(sub.name.view());
  FindRecord copy = exes;
  FindNext(exes);
  seen.emplace_back(exes.name.view());
  FindNext(sub);
  seen.emplace_back(sub.name.view());
  FindNext(copy);
  seen.emplace_back(copy.name.view());
  FindNext(exes);
  EXPECT_EQ(DosError, 18);
  FindNext(sub);
  seen.emplace_back(sub.name.view());
  EXPECT_EQ(seen, (Names{"TOOL.EXE", ".", "PROG.EXE", "..", "PROG.EXE", "INNER.EXE"}));
}

// A search holds its directory and its last match open only while it is the one under way, so
// that searches left unfinished hold no descriptors.
TEST_F(DirectorySearch, HoldsDescriptorsOnlyWhileItIsUnderWay) {
  const auto openDescriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const auto before = openDescriptors();
  FindRecord exes{};
  FindRecord sub{};
  for (int i = 0; i < 50; ++i) {
    FindFirst("D:\\*.EXE", 0, exes);
    FindFirst("D:\\SUB\\*.EXE", 0, sub);
  }
  EXPECT_LE(openDescriptors(), before + 2);
  FindNext(exes);
  EXPECT_EQ(exes.name.view(), "PROG.EXE");
  EXPECT_LE(openDescriptors(), before + 2);
}

// One search walks the listing that its FindFirst read; the next search sees what changed.
TEST_F(DirectorySearch, WalksTheListingOfItsStartAndTheNextSearchSeesAFileMadeMeanwhile) {
  FindRecord record{};
  FindFirst("D:\\*.*", 0, record);
  ASSERT_EQ(record.name.view(), "TOOL.EXE");
  drive_.File("zz.txt");
  Names rest;
  for (FindNext(record); DosError == 0; FindNext(record)) rest.emplace_back(record.name.view());
  EXPECT_EQ(rest, (Names{"NOEXT", "PROG.EXE", "README.TXT", "RO.TXT"}));
  EXPECT_EQ(Search("D:\\*.*", 0).names, (Names{"TOOL.EXE", "NOEXT", "PROG.EXE", "README.TXT", "RO.TXT", "ZZ.TXT"}));
}

// A search asks for the attribute bits on its directory's descriptor: they decide what it finds.
TEST_F(DirectorySearch, TheExtendedAttributeDecidesWhatItFinds) {
  if (setxattr(drive_.Path("prog.exe").c_str(), files::kDosAttribName, "0x22", 4, 0) != 0) {
    GTEST_SKIP() << "user extended attributes unavailable here: errno " << errno;
  }
  EXPECT_EQ(Search("D:\\*.EXE", 0).names, Names{"TOOL.EXE"});
  FindRecord record{};
  FindFirst("D:\\PROG.EXE", Hidden, record);
  ASSERT_EQ(DosError, 0);
  EXPECT_EQ(record.attr, Hidden | Archive);
}

// The caller of a search names its match by the mask's directory part and the name; that names
// the match itself, and a path that only looks like it names what it names.
TEST_F(DirectorySearch, AMatchNamedAsItsMaskNamesItIsTheFileFound) {
  FindRecord record{};
  FindFirst("D:\\SUB\\*.EXE", 0, record);
  ASSERT_EQ(record.name.view(), "INNER.EXE");
  struct Case {
    const char* name;
    std::uint16_t attr;
    int error;
  };
  const Case cases[] = {
      {"D:\\SUB\\INNER.EXE", Archive, 0},
      {"D:\\INNER.EXE", 0, rt::kFileNotFound},
      {"D:\\SUBXINNER.EXE", 0, rt::kFileNotFound},
      {"D:\\SUB\\PROG.EXE", 0, rt::kFileNotFound},
  };
  for (const Case& c : cases) {
    rt::TextChannel channel;
    channel.name = c.name;
    EXPECT_EQ(GetFileAttr(channel), c.attr) << c.name;
    EXPECT_EQ(DosError, c.error) << c.name;
  }
}

// Host-name order is byte order, past the first sixteen bytes too and with bytes from 128 on last.
TEST_F(DirectorySearch, ListingsAreInHostNameOrder) {
  Names made = {"b",
                "a",
                "ab",
                "abcdefgh",
                "abcdefg",
                "abcdefghijklmnop",
                "abcdefghijklmnoo",
                "abcdefghijklmnopq",
                "abcdefghijklmnopa",
                "Z",
                "~x",
                "\xc3\xa9t\xc3\xa9"};
  for (const std::string& name : made) drive_.File(name);
  const auto listing = files::Lookups().listings.List(drive_.root());
  ASSERT_NE(listing, nullptr);
  Names listed;
  for (const files::ListingEntry& entry : listing->entries) listed.push_back(entry.hostName);
  Names sorted = listed;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(listed, sorted);
  EXPECT_EQ(listed.size(), made.size() + 8);
}

// The listing cache keeps a listing while its directory is unchanged, reads it again once it has
// changed, and starts afresh past its bound of directories rather than grow without end.
TEST_F(DirectorySearch, TheListingCacheKeepsAListingUntilItsDirectoryChangesOrTheCacheIsFull) {
  constexpr int kMostDirectories = 256;
  drive_.Dir("many");
  for (int i = 0; i < kMostDirectories; ++i) drive_.Dir("many/d" + std::to_string(i));
  files::Lookups lookups;
  const auto first = lookups.listings.List(drive_.root());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(lookups.listings.List(drive_.root()), first) << "unchanged: the same listing";
  drive_.File("new.txt");
  const auto changed = lookups.listings.List(drive_.root());
  EXPECT_NE(changed, first) << "changed: read again";
  for (int i = 0; i < kMostDirectories - 1; ++i) {
    ASSERT_NE(lookups.listings.List(drive_.Path("many/d" + std::to_string(i))), nullptr);
  }
  EXPECT_EQ(lookups.listings.List(drive_.root()), changed) << "within the bound: still kept";
  ASSERT_NE(lookups.listings.List(drive_.Path("many/d" + std::to_string(kMostDirectories - 1))), nullptr);
  EXPECT_NE(lookups.listings.List(drive_.root()), changed) << "past the bound: the cache started afresh";
}

// Past its bound of names the cache starts afresh too, and a listing that alone passes the bound
// is read again at each call rather than kept.
TEST_F(DirectorySearch, TheListingCacheKeepsNoMoreNamesThanItsBound) {
  drive_.Dir("three");
  for (const char* name : {"three/a", "three/b", "three/c"}) drive_.File(name);
  drive_.Dir("two");
  for (const char* name : {"two/a", "two/b"}) drive_.File(name);
  files::ListingCache cache({.directories = 256, .names = 12});
  const auto root = cache.List(drive_.root());  // its 10 names: the fixture's 8 and the two folders
  ASSERT_EQ(root->entries.size(), 10U);
  ASSERT_NE(cache.List(drive_.Path("two")), nullptr);
  EXPECT_EQ(cache.List(drive_.root()), root) << "12 names in all: both kept";
  cache.List(drive_.Path("three"));
  EXPECT_EQ(cache.List(drive_.Path("three")), cache.List(drive_.Path("three")));
  EXPECT_NE(cache.List(drive_.root()), root) << "15 names: the cache started afresh";
  files::ListingCache small({.directories = 256, .names = 9});
  EXPECT_NE(small.List(drive_.root()), small.List(drive_.root())) << "10 names alone: never kept";
}

// A working directory deeper than a host path may name (40 levels of 120 bytes) lists, opens,
// makes and resolves its files like a shallow one: every lookup reaches it in pieces.
TEST(DeepDirectories, AWorkingDirectoryPastTheHostsLimitWorksLikeAShallowOne) {
  const test_support::TempDir base("dp");
  const test_support::DeepDirectory deep(base.path(), 40, 120);
  deep.File("deep.exe", "deep");
  deep.File("other.txt");
  const host::UniqueFd saved(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_EQ(fchdir(deep.fd()), 0);
  EXPECT_EQ(Search("*.exe", Archive | Hidden | ReadOnly).names, Names{"DEEP.EXE"});
  EXPECT_EQ(Search("*.*", Directory).names, (Names{".", "..", "DEEP.EXE", "OTHER.TXT"}));
  int result = 0;
  const host::UniqueFd opened(OpenHostFile("deep.exe", rt::ChannelMode::kInput, result));
  ASSERT_TRUE(opened.valid()) << result;
  char text[8] = {};
  EXPECT_EQ(std::string_view(text, static_cast<std::size_t>(read(opened.get(), text, sizeof text))), "deep");
  const host::UniqueFd made(OpenHostFile("NEW.TXT", rt::ChannelMode::kOutput, result));
  EXPECT_TRUE(made.valid()) << result;
  EXPECT_EQ(faccessat(deep.fd(), "new.txt", F_OK, 0), 0);
  rt::TextChannel channel;
  // Up one level and down again by the alias of the level's long name.
  const std::string upAndDown = "..\\" + files::UpperName(deep.levelName().substr(0, 6)) + "~1\\DEEP.EXE";
  channel.name = std::string_view(upAndDown);
  EXPECT_EQ(GetFileAttr(channel), Archive) << upAndDown;
  EXPECT_EQ(DosError, 0);
  ASSERT_EQ(fchdir(saved.get()), 0);
}

}  // namespace
}  // namespace dos
