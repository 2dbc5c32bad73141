// 8.3 names, aliases and the wildcard rules of directory search.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/files/dos_names.h"
#include "platform/dos/files/name_table.h"
#include "tests/support/name_shapes.h"

namespace dos::files {
namespace {

TEST(ShortNames, TellWhatAnEightDotThreeEntryHolds) {
  struct Case {
    const char* name;
    bool isShort;
  };
  // clang-format off
  const Case cases[] = {
      {"README.TXT", true},    {"readme.txt", true},    {"ReadMe.Txt", true},  {"ABCDEFGH.IJK", true},
      {"A", true},             {"NOEXT", true},         {"a-b_c~1.$$$", true}, {"ABCDEFGHI", false},
      {"ABCDEFGH.IJKL", false}, {"A.B.C", false},       {".bashrc", false},    {"NAME.", false},
      {"my file", false},      {"a+b.txt", false},      {"x[1].c", false},     {"CAF\x90.EXE", true},
      {"", false},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(IsShortName(c.name), c.isShort) << c.name;
}

TEST(OldNames, GiveEveryHostNameOneUniqueNameOfAtMostTwelveCharacters) {
  struct Case {
    std::vector<std::string> hostNames;  // in host-name order
    std::vector<std::string> oldNames;
  };
  // clang-format off
  const Case cases[] = {
      {{"Makefile", "readme.txt"}, {"MAKEFILE", "README.TXT"}},
      // The later of two names that differ only in case gets an alias.
      {{"Makefile", "makefile"}, {"MAKEFILE", "MAKEFI~1"}},
      {{"a long name.html"}, {"ALONGN~1.HTM"}},
      {{"archive.tar.gz", "archive.tar.xz", "archive.zip.gz"}, {"ARCHIV~1.GZ", "ARCHIV~1.XZ", "ARCHIV~2.GZ"}},
      // A name that is only an extension after its dots keeps it as its extension: "*.EXE" finds it.
      {{".bashrc", ".config"}, {"BASHRC~1", "CONFIG~1"}},
      {{"..exe", ".exe", ".exe.txt", "a+b"}, {"EXE~1.EXE", "EXE~2.EXE", "EXE~1.TXT", "A_B~1"}},
      {{"a+b=c.txt"}, {"A_B_C~1.TXT"}},
      {{"..."}, {"_~1"}},
      // Host names in UTF-8 become the PC's characters, one for one: é is one letter, upper-cased
      // as É (144); what code page 437 lacks makes a name long, its character "_" in the alias.
      {{"Caf\xc3\xa9.exe", "na\xc3\xafve.txt"}, {"CAF\x90.EXE", "NAIVE.TXT"}},
      {{"\xe2\x82\xac" "100.txt", "r\xc3\xa9sum\xc3\xa9 long.doc"}, {"_100~1.TXT", "R\x90SUM\x90~1.DOC"}},
      // An alias never takes the name of a real short name, even one later in host-name order.
      {{"longname1.txt", "longna~1.txt"}, {"LONGNA~2.TXT", "LONGNA~1.TXT"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(AssignOldNames(c.hostNames), c.oldNames) << c.hostNames.front();
  }
}

TEST(OldNames, ShortenTheStemWhenTheNumberGrows) {
  std::vector<std::string> hostNames;
  for (int i = 0; i < 12; ++i) hostNames.push_back("verylongname" + std::to_string(100 + i) + ".text");
  const std::vector<std::string> oldNames = AssignOldNames(hostNames);
  EXPECT_EQ(oldNames[0], "VERYLO~1.TEX");
  EXPECT_EQ(oldNames[8], "VERYLO~9.TEX");
  EXPECT_EQ(oldNames[9], "VERYL~10.TEX");
  for (const std::string& name : oldNames) EXPECT_LE(name.size(), 12U) << name;
}

// Aliases of names sharing one long prefix are numbered in one pass: the same names as trying
// every number from 1, in a time that grows with the directory, not with its square.
TEST(OldNames, NumberManyNamesOfOnePrefixInTurn) {
  std::vector<std::string> hostNames;
  constexpr int kNames = 50000;
  for (int i = 0; i < kNames; ++i) hostNames.push_back("IMG_2023" + std::to_string(100000 + i) + ".jpeg");
  hostNames.push_back("IMG_20~7.JPE");  // a real short name that the run must step over
  std::sort(hostNames.begin(), hostNames.end());
  const std::vector<std::string> oldNames = AssignOldNames(hostNames);
  EXPECT_EQ(oldNames.front(), "IMG_20~1.JPE");
  EXPECT_EQ(oldNames[6], "IMG_20~8.JPE");
  EXPECT_EQ(oldNames.back(), "IMG_20~7.JPE");
  EXPECT_EQ(oldNames[kNames - 1], "IM~50001.JPE");
  const std::set<std::string> unique(oldNames.begin(), oldNames.end());
  EXPECT_EQ(unique.size(), oldNames.size());
}

// Every name shape, at two sizes: each name gets an old-system name of its own, and the slots of
// the name table looked at per name stay few and the same when the directory grows eightfold
// (names that, past their first characters, differ only in scripts that code page 437 lacks once
// made each alias try every number that the aliases before it had taken).
TEST(OldNames, CostTheSameForEachNameOfEveryShapeAtAnySize) {
  constexpr int kSmall = 10'000;
  constexpr int kLarge = 8 * kSmall;
  constexpr double kMostProbesPerName = 4;
  constexpr double kMostGrowth = 1.25;
  const auto probesPerName = [](const test_support::NameShape& shape, int count) {
    std::vector<std::string> hostNames;
    for (int i = 0; i < count; ++i) hostNames.push_back(shape.name(i));
    std::sort(hostNames.begin(), hostNames.end());
    NameTable positions;
    const std::vector<std::string> oldNames = AssignOldNames(hostNames, &positions);
    EXPECT_EQ(std::set<std::string>(oldNames.begin(), oldNames.end()).size(), oldNames.size()) << shape.label;
    EXPECT_TRUE(std::all_of(oldNames.begin(), oldNames.end(), [](const std::string& name) {
      return !name.empty() && name.size() <= kOldNameLength;
    })) << shape.label;
    return static_cast<double>(positions.Probes()) / count;
  };
  for (const test_support::NameShape& shape : test_support::NameShapes()) {
    const double small = probesPerName(shape, kSmall);
    const double large = probesPerName(shape, kLarge);
    EXPECT_LT(large, kMostProbesPerName) << shape.label;
    EXPECT_LT(large / small, kMostGrowth) << shape.label << ": " << small << " probes per name, then " << large;
  }
}

TEST(SearchPatterns, FollowTheOldWildcardRules) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  // clang-format off
  const Case cases[] = {
      {"*.*", "README.TXT", true},  {"*.*", "NOEXT", true},       {"*.*", ".", true},
      {"*.*", "..", true},          {"*", "NOEXT", true},         {"*", "README.TXT", false},
      {"*.exe", "PROG.EXE", true},  {"*.EXE", "PROG.EXE", true},  {"*.exe", "PROG.COM", false},
      {"?.c", "A.C", true},         {"?.c", "AB.C", false},       {"AB?.C", "AB.C", true},
      {"A?C", "ABC", true},         {"A?C", "AC", false},         {"R*ME.TXT", "README.TXT", true},
      {"R*ME.TXT", "RULES.TXT", true}, {"readme.txt", "README.TXT", true}, {"readme", "README.TXT", false},
      {"*.t*", "NOTES.TXT", true},  {"*.t*", "NOEXT", false},     {"LONGFILENAME.TXT", "LONGFILE.TXT", true},
      {"*.", "NOEXT", true},        {"*.", "A.B", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(SearchPatternOf(c.mask), SearchFormOf(c.name)), c.matches)
        << c.mask << " against " << c.name;
  }
}

// The i-th of many distinct names.
std::string NumberedName(std::uint32_t i) {
  std::string name = "N";
  name += std::to_string(i);
  return name;
}

// The table that holds a directory's old-system names: each name once, with the number it came
// with, found again by its characters alone, through every growth of the table.
TEST(NameTable, KeepsTheFirstNumberOfEachNameThroughGrowth) {
  NameTable table;
  EXPECT_EQ(table.Find("ANY"), nullptr);
  constexpr std::uint32_t kNames = 5000;
  for (std::uint32_t i = 0; i < kNames; ++i) {
    const std::string name = NumberedName(i);
    EXPECT_TRUE(table.Insert(name, i).second) << name;
  }
  for (std::uint32_t i = 0; i < kNames; ++i) {
    const std::string name = NumberedName(i);
    const auto [value, inserted] = table.Insert(name, kNames + i);
    EXPECT_FALSE(inserted) << name;
    EXPECT_EQ(value, i) << name;
    ASSERT_NE(table.Find(name), nullptr) << name;
    EXPECT_EQ(*table.Find(name), i) << name;
  }
  EXPECT_EQ(table.Find("N"), nullptr);
  EXPECT_EQ(table.Find("N50000"), nullptr);
  EXPECT_EQ(table.Find(""), nullptr);
  ++table.Insert("N7", 0).first;
  EXPECT_EQ(*table.Find("N7"), 8U);
}

}  // namespace
}  // namespace dos::files
