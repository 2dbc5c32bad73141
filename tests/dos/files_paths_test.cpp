// Old-system paths on the host: resolution, FSplit, FSearch and FExpand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/files/drives.h"
#include "platform/dos/files/host_path.h"
#include "platform/dos/files/lookup_context.h"
#include "platform/dos/host_files.h"
#include "platform/runtime/error_codes.h"
#include "tests/dos/files_fixture.h"
#include "tests/support/unprivileged_user.h"

namespace dos {
namespace {

// The facility's own lookups, as its interface functions use them.
files::ResolvedPath ResolveOldPath(std::string_view oldPath) {
  return files::ResolveOldPath(files::FacilityLookups(), oldPath);
}

// Looks up names under D:\LOCKED, which can be entered but not listed, and D:\SHUT, which can be
// neither entered nor listed, as an unprivileged user.
// Returns 0, or 10 plus the number of the first lookup that went wrong.
int LookUpUnlisted(const files_test::ScratchDrive& drive) {
  if (!test_support::DropSuperuser()) return 2;
  const bool found[] = {
      ResolveOldPath("D:\\LOCKED\\BIN\\TOOL.EXE").host == drive.Path("locked/bin/tool.exe"),
      ResolveOldPath("D:\\LOCKED\\bin").host == drive.Path("locked/bin"),
      ResolveOldPath("D:\\LOCKED\\Mixed").host == drive.Path("locked/Mixed"),
      ResolveOldPath("D:\\LOCKED\\MIXED").error == rt::kFileNotFound,
      FSearch("TOOL.EXE", "D:\\LOCKED\\BIN").view() == "D:\\LOCKED\\BIN\\TOOL.EXE",
      ResolveOldPath("D:\\SHUT\\FILE.TXT").error == rt::kAccessDenied,
      ResolveOldPath("D:\\SHUT\\DIR\\FILE.TXT").error == rt::kAccessDenied,
  };
  for (std::size_t i = 0; i < std::size(found); ++i) {
    if (!found[i]) return 10 + static_cast<int>(i);
  }
  return 0;
}

class OldPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_.Dir("bin");
    drive_.Dir("bin2");
    drive_.File("Makefile");
    drive_.File("makefile");
    drive_.File("a long name.txt");
    drive_.File("readme.txt");
    drive_.File("command.com");
    drive_.File("bin/xcopy.exe");
    drive_.File("bin/sort.exe");
    drive_.File("bin2/sort.exe");
    char* cwd = getcwd(nullptr, 0);
    savedCwd_ = cwd;
    free(cwd);  // NOLINT: getcwd allocates with malloc
  }
  void TearDown() override { (void)!chdir(savedCwd_.c_str()); }
  void EnterDirectory(const std::string& relative) { ASSERT_EQ(chdir(drive_.Path(relative).c_str()), 0); }

  files_test::ScratchDrive drive_;
  std::string savedCwd_;
};

TEST_F(OldPaths, ResolveByOldNamesAliasesAndHostNamesInAnyCase) {
  struct Case {
    const char* oldPath;
    const char* hostRelative;
  };
  const Case cases[] = {
      {"D:\\README.TXT", "readme.txt"},
      {"d:/readme.txt", "readme.txt"},
      {"D:\\ALONGN~1.TXT", "a long name.txt"},
      {"D:\\alongn~1.txt", "a long name.txt"},
      {"D:\\A LONG NAME.TXT", "a long name.txt"},
      {"D:\\MAKEFILE", "Makefile"},
      {"D:\\makefile", "Makefile"},
      {"D:\\MAKEFI~1", "makefile"},
      {"D:\\BIN\\..\\BIN/.\\XCOPY.EXE", "bin/xcopy.exe"},
      {"D:\\..\\..\\README.TXT", "readme.txt"},
      {"D:BIN\\SORT.EXE", "bin/sort.exe"},
  };
  for (const Case& c : cases) {
    const files::ResolvedPath resolved = ResolveOldPath(c.oldPath);
    EXPECT_EQ(resolved.error, 0) << c.oldPath;
    EXPECT_EQ(resolved.host, drive_.Path(c.hostRelative)) << c.oldPath;
  }
  EXPECT_EQ(ResolveOldPath("D:").host, drive_.root());
  EXPECT_EQ(ResolveOldPath("D:\\").host, drive_.root());
  EXPECT_EQ(ResolveOldPath("C:\\").host, "/");
}

TEST_F(OldPaths, FailWithTheOldSystemsCodes) {
  struct Case {
    const char* oldPath;
    int error;
  };
  const Case cases[] = {
      {"D:\\MISSING.TXT", rt::kFileNotFound},
      {"D:\\BIN\\MISSING.EXE", rt::kFileNotFound},
      {"D:\\NODIR\\FILE.TXT", rt::kPathNotFound},
      {"D:\\README.TXT\\FILE.TXT", rt::kPathNotFound},
      {"D:\\NODIR\\..\\README.TXT", rt::kPathNotFound},
      {"Q:\\FILE.TXT", rt::kInvalidDrive},
      {"1:FILE.TXT", rt::kInvalidDrive},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveOldPath(c.oldPath).error, c.error) << c.oldPath;
  const files::ResolvedPath missing = ResolveOldPath("D:\\bin\\New.Txt");
  EXPECT_EQ(missing.parent, drive_.Path("bin"));
  EXPECT_EQ(missing.leaf, "New.Txt");
}

TEST_F(OldPaths, SeeAFileMadeOnTheHostAtOnce) {
  EXPECT_EQ(ResolveOldPath("D:\\NEW.TXT").error, rt::kFileNotFound);
  drive_.File("new.txt");
  EXPECT_EQ(ResolveOldPath("D:\\NEW.TXT").error, 0);
  unlink(drive_.Path("new.txt").c_str());
  EXPECT_EQ(ResolveOldPath("D:\\NEW.TXT").error, rt::kFileNotFound);
}

TEST(FSplitTest, SplitsAtTheLastSeparatorAndTheFirstDot) {
  struct Case {
    std::string path;
    std::string dir, name, ext;
  };
  const std::string longDir = "\\" + std::string(70, 'D') + "\\";
  const Case cases[] = {
      {"D:", "D:", "", ""},
      {"D:\\filename", "D:\\", "filename", ""},
      {"D:\\path\\path\\filename.ext", "D:\\path\\path\\", "filename", ".ext"},
      {"NAME.EXT", "", "NAME", ".EXT"},
      {"a.b.c", "", "a", ".b.c"},
      {"dir\\longfilename.extension", "dir\\", "longfile", ".ext"},
      {"\\.profile", "\\", "", ".pro"},
      {"C:name", "C:", "name", ""},
      {longDir + "x.y", longDir.substr(0, 67), "x", ".y"},
  };
  for (const Case& c : cases) {
    rt::ShortString<67> dir;
    rt::ShortString<8> name;
    rt::ShortString<4> ext;
    FSplit(c.path, dir, name, ext);
    EXPECT_EQ(dir.view(), c.dir) << c.path;
    EXPECT_EQ(name.view(), c.name) << c.path;
    EXPECT_EQ(ext.view(), c.ext) << c.path;
  }
}

TEST_F(OldPaths, FSearchTriesTheNameThenEachDirectoryOfTheList) {
  EnterDirectory("bin2");
  struct Case {
    const char* name;
    const char* list;
    const char* found;
  };
  const Case cases[] = {
      {"XCOPY.EXE", "D:\\BIN", "D:\\BIN\\XCOPY.EXE"},
      {"xcopy.exe", "D:\\NOPE;;D:\\BIN\\", "D:\\BIN\\xcopy.exe"},
      {"COMMAND.COM", "D:", "D:COMMAND.COM"},
      {"SORT.EXE", "D:\\BIN", "SORT.EXE"},
      {"SORT.EXE", "", "SORT.EXE"},
      {"XCOPY.EXE", "", ""},
      {"BIN", "D:\\", ""},
      {"MISSING.EXE", "D:\\BIN;D:\\", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FSearch(c.name, c.list).view(), c.found) << c.name << " along " << c.list;
}

// What is found exists: a link that leads nowhere is passed over for the real file further on.
TEST_F(OldPaths, FSearchPassesOverALinkToNothing) {
  drive_.Dir("dangling");
  ASSERT_EQ(symlink("nowhere/command.com", drive_.Path("dangling/command.com").c_str()), 0);
  EXPECT_EQ(FSearch("COMMAND.COM", "D:\\DANGLING;D:\\").view(), "D:\\COMMAND.COM");
  EXPECT_EQ(ResolveOldPath("D:\\DANGLING\\COMMAND.COM").error, rt::kFileNotFound);
}

// A directory that may be entered but not listed (mode 111, by its owner too) is entered by a
// name given exactly or by the lower-case host name that an upper-case old name stands for; one
// that may not be entered (mode 0) denies access to what is below it, whatever its names.
TEST_F(OldPaths, DirectoriesThatCannotBeListedOrEntered) {
  drive_.Dir("locked");
  drive_.Dir("locked/bin");
  drive_.Dir("locked/Mixed");
  drive_.File("locked/bin/tool.exe");
  drive_.Dir("shut");
  drive_.Dir("shut/dir");
  ASSERT_EQ(chmod(drive_.Path("shut").c_str(), 0), 0);
  ASSERT_EQ(chmod(drive_.Path("locked").c_str(), 0111), 0);
  ASSERT_EQ(chmod(drive_.root().c_str(), 0755), 0);
  // The superuser lists every directory: the lookups run as an unprivileged user.
  EXPECT_EXIT(_exit(LookUpUnlisted(drive_)), ::testing::ExitedWithCode(0), "");
  chmod(drive_.Path("locked").c_str(), 0755);
  chmod(drive_.Path("shut").c_str(), 0755);
}

// A host name in UTF-8 is found by its name in the PC's characters, in either case.
TEST_F(OldPaths, FindAnAccentedNameByItsCodePage437Form) {
  drive_.File("Caf\xc3\xa9.exe");
  EXPECT_EQ(ResolveOldPath("D:\\CAF\x90.EXE").host, drive_.Path("Caf\xc3\xa9.exe"));
  EXPECT_EQ(ResolveOldPath("D:\\caf\x82.exe").host, drive_.Path("Caf\xc3\xa9.exe"));
  EXPECT_EQ(FExpand("D:\\caf\x82.exe").view(), "D:\\CAF\x90.EXE");
}

// A byte that is not UTF-8 shows as its code page 437 character, as a real one would: "bad",
// byte 0x80 and "nam.exe" reads as "badÇnam.exe", which another file may really be called. Each
// gets a name of its own, the real one its short name, and each name opens its own file.
TEST_F(OldPaths, ANameWithBytesThatAreNotUtf8NeverTakesTheNameOfAnother) {
  drive_.File("bad\x80nam.exe", "byte");
  drive_.File("bad\xc3\x87nam.exe", "letter");
  drive_.File("x\xff.txt", "lone byte");
  FindRecord record{};
  std::vector<std::string> found;
  for (FindFirst("D:\\*.*", 0, record); DosError == 0; FindNext(record)) found.emplace_back(record.name.view());
  EXPECT_EQ(std::set<std::string>(found.begin(), found.end()).size(), found.size());
  struct Case {
    const char* oldName;
    const char* text;
  };
  const Case cases[] = {
      {"D:\\BAD\x80NAM.EXE", "letter"}, {"D:\\BAD\x80NA~1.EXE", "byte"}, {"D:\\X\xFF~1.TXT", "lone byte"}};
  for (const Case& c : cases) {
    int result = 0;
    const int fd = OpenHostFile(c.oldName, rt::ChannelMode::kInput, result);
    ASSERT_GE(fd, 0) << c.oldName << " gives " << result;
    char text[16] = {};
    EXPECT_EQ(std::string_view(text, static_cast<std::size_t>(read(fd, text, sizeof text))), c.text) << c.oldName;
    close(fd);
  }
}

TEST_F(OldPaths, FExpandResolvesDotsAndShowsOldNames) {
  struct Case {
    const char* path;
    const char* expanded;
  };
  const Case cases[] = {
      {"D:bin", "D:\\BIN"},
      {"d:\\bin\\..\\x\\.\\y\\", "D:\\X\\Y"},
      {"D:\\a long name.txt", "D:\\ALONGN~1.TXT"},
      {"D:\\makefile", "D:\\MAKEFILE"},
      {"D:\\..\\..", "D:\\"},
      {"D:", "D:\\"},
      {"Q:foo\\bar", "Q:\\FOO\\BAR"},
      {"\\", "C:\\"},
      {"C:\\..", "C:\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(FExpand(c.path).view(), c.expanded) << c.path;
}

TEST_F(OldPaths, FExpandStartsRelativePathsInTheCurrentDirectory) {
  EnterDirectory("bin");
  const std::string here = files::OldFormOfHostPath(files::FacilityLookups(), drive_.Path("bin"));
  const std::string above = files::OldFormOfHostPath(files::FacilityLookups(), drive_.root());
  ASSERT_EQ(here, above + "\\BIN");
  EXPECT_EQ(FExpand(".").view(), here);
  EXPECT_EQ(FExpand("..\\").view(), above);
  EXPECT_EQ(FExpand("..\\a long name.txt").view(), above + "\\ALONGN~1.TXT");
  EXPECT_EQ(FExpand("c:xcopy.exe").view(), here + "\\XCOPY.EXE");
  EXPECT_EQ(FExpand("\\").view(), "C:\\");
  EXPECT_EQ(files::OldFormOfHostPath(files::FacilityLookups(), "."), here);
}

TEST_F(OldPaths, OldFormOfHostPathsUsesOldNamesAsFarAsTheyExist) {
  const std::string root = files::OldFormOfHostPath(files::FacilityLookups(), drive_.root());
  EXPECT_EQ(root.substr(0, 3), "C:\\");
  EXPECT_EQ(root.find_first_of("abcdefghijklmnopqrstuvwxyz/"), std::string::npos) << root;
  EXPECT_EQ(files::OldFormOfHostPath(files::FacilityLookups(), drive_.Path("a long name.txt/more/")),
            root + "\\ALONGN~1.TXT\\MORE");
  EXPECT_EQ(files::OldFormOfHostPath(files::FacilityLookups(), drive_.Path("gone/long name")),
            root + "\\GONE\\LONG NAME");
  EXPECT_EQ(files::OldFormOfHostPath(files::FacilityLookups(), "/"), "C:\\");
}

}  // namespace
}  // namespace dos

namespace dos::files {
namespace {

TEST(DriveMapSetting, MapsLettersToAbsoluteHostDirectories) {
  const DriveMap map = ParseDriveMap("D=/srv/data;e=/tmp/;C=/elsewhere;F=relative;G;H=;Z=/");
  EXPECT_EQ(map['D' - 'A'], "/srv/data");
  EXPECT_EQ(map['E' - 'A'], "/tmp");
  EXPECT_EQ(map['C' - 'A'], "/") << "C: is always the host's root";
  EXPECT_EQ(map['F' - 'A'], "");
  EXPECT_EQ(map['G' - 'A'], "");
  EXPECT_EQ(map['H' - 'A'], "");
  EXPECT_EQ(map['Z' - 'A'], "/");
  EXPECT_EQ(ParseDriveMap("")['A' - 'A'], "");
}

TEST(DriveMapSetting, AnEntryOfAnotherFormIsNamed) {
  const struct {
    const char* setting;
    const char* entry;  // the entry named, nullptr for none
  } cases[] = {
      {"D=/srv/data;;e=/tmp/;", nullptr},
      {"F=relative", "F=relative"},
      {"D=/x;G", "G"},
      {"H=", "H="},
      {"1=/x", "1=/x"},
      {"c=/", "c=/"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> error = DriveMapError(c.setting);
    ASSERT_EQ(error.has_value(), c.entry != nullptr) << c.setting;
    if (error) {
      EXPECT_TRUE(error->ends_with(std::string("not \"") + c.entry + "\"")) << *error;
    }
  }
}

}  // namespace
}  // namespace dos::files
