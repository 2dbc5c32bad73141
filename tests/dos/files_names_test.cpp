// 8.3 names, aliases and the wildcard rules of directory search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/files/dos_names.h"

namespace dos::files {
namespace {

TEST(ShortNames, TellWhatAnEightDotThreeEntryHolds) {
  struct Case {
    const char* name;
    bool isShort;
  };
  const Case cases[] = {
      {"README.TXT", true},    {"readme.txt", true},    {"ReadMe.Txt", true},  {"ABCDEFGH.IJK", true},
      {"A", true},             {"NOEXT", true},         {"a-b_c~1.$$$", true}, {"ABCDEFGHI", false},
      {"ABCDEFGH.IJKL", false}, {"A.B.C", false},       {".bashrc", false},    {"NAME.", false},
      {"my file", false},      {"a+b.txt", false},      {"x[1].c", false},     {"caf\xc3\xa9", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsShortName(c.name), c.isShort) << c.name;
}

TEST(OldNames, GiveEveryHostNameOneUniqueNameOfAtMostTwelveCharacters) {
  struct Case {
    std::vector<std::string> hostNames;  // in host-name order
    std::vector<std::string> oldNames;
  };
  const Case cases[] = {
      {{"Makefile", "readme.txt"}, {"MAKEFILE", "README.TXT"}},
      // The later of two names that differ only in case gets an alias.
      {{"Makefile", "makefile"}, {"MAKEFILE", "MAKEFI~1"}},
      {{"a long name.html"}, {"ALONGN~1.HTM"}},
      {{"archive.tar.gz", "archive.tar.xz", "archive.zip.gz"}, {"ARCHIV~1.GZ", "ARCHIV~1.XZ", "ARCHIV~2.GZ"}},
      {{".bashrc", ".config"}, {"BASHRC~1", "CONFIG~1"}},
      {{"a+b=c.txt"}, {"A_B_C~1.TXT"}},
      {{"..."}, {"_~1"}},
      // An alias never takes the name of a real short name, even one later in host-name order.
      {{"longname1.txt", "longna~1.txt"}, {"LONGNA~2.TXT", "LONGNA~1.TXT"}},
  };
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

TEST(SearchPatterns, FollowTheOldWildcardRules) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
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
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(SearchPatternOf(c.mask), SearchFormOf(c.name)), c.matches)
        << c.mask << " against " << c.name;
  }
}

}  // namespace
}  // namespace dos::files
