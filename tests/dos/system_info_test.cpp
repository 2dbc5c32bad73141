// The environment, the version word and the interrupt table.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/system/environment.h"
#include "platform/dos/system/version.h"
#include "platform/runtime/runtime.h"

namespace {

// Replaces the whole environment for the length of a test, so that entries that setenv cannot
// make (two with the same name, names in lower case) can be looked up.
class EnvironmentOf {
 public:
  // The pointers go straight into the strings' own buffers, so entries_ must be complete before
  // the loop and must not change afterwards: a string that moved or grew would leave environ
  // pointing at freed memory.
  explicit EnvironmentOf(std::vector<std::string> entries) : entries_(std::move(entries)) {
    for (std::string& entry : entries_) pointers_.push_back(entry.data());
    // The C library finds the end of environ by a null pointer, not by a count.
    pointers_.push_back(nullptr);
    saved_ = environ;
    environ = pointers_.data();
  }
  // A copy would hold pointers into the strings of the object it was copied from, and would put
  // environ back a second time.
  EnvironmentOf(const EnvironmentOf&) = delete;
  EnvironmentOf& operator=(const EnvironmentOf&) = delete;
  // Runs before the members are destroyed, so environ no longer points into the strings when they
  // go.
  ~EnvironmentOf() { environ = saved_; }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
  char** saved_ = nullptr;
};

TEST(EnvValue, TheFirstEntryOfTheUpperCasedName) {
  // Upper-cased and cut to 31 characters, this name meets the entry of 31 N's below.
  const std::string longName(40, 'n');
  // The order matters: the lower-case name and the longer one stand before "TEST=first", so a
  // lookup that ignored the case of entries or compared only a prefix would return the wrong
  // value.
  const EnvironmentOf environment({
      "test=lower case is another name",
      "TESTING=longer name",
      "TEST=first",
      "TEST=second",
      "EMPTY=",
      std::string(31, 'N') + "=cut name",
      "LONG=" + std::string(300, 'v'),
      "ACCENTS=caf\xc3\xa9 \xc3\x84\xc3\x96\xc3\x9c \xc2\xbd",
      "MISSING=\xe2\x82\xac 5 \xe6\x97\xa5",
      "LATIN1=caf\xe9",
      "WIDE=" +
          [] {
            std::string accents;
            // Two bytes in UTF-8 for each character: a limit of 255 applied before the conversion
            // would cut this value short.
            for (int i = 0; i < 200; ++i) accents += "\xc3\xa9";
            return accents;
          }(),
  });
  const struct {
    std::string name;
    std::string value;
  } cases[] = {
      {"TEST", "first"},
      {"test", "first"},
      {"Testing", "longer name"},
      {"TES", ""},
      {"EMPTY", ""},
      {"COMSPEC", ""},
      {longName, "cut name"},
      {"LONG", std::string(255, 'v')},
      // Host text in code page 437, one character for one; "?" where that code page has none.
      {"ACCENTS", "caf\x82 \x8e\x99\x9a \xab"},
      {"MISSING", "? 5 ?"},
      {"LATIN1", "caf\xe9"},               // not UTF-8: taken as code page 437 already
      {"WIDE", std::string(200, '\x82')},  // 400 bytes on the host, 200 characters here
  };
  for (const auto& c : cases) {
    // A variable that is absent and one that is set to nothing both read as empty text.
    EXPECT_EQ(std::string(dos::EnvValue(c.name).view()), c.value) << c.name;
  }
}

TEST(EnvValue, PathInTheOldForm) {
  // The empty element between the two colons is dropped, and the root directory keeps its
  // backslash.
  const EnvironmentOf environment({"PATH=/usr/bin::/"});
  EXPECT_EQ(std::string(dos::EnvValue("path").view()), "C:\\USR\\BIN;C:\\");
}

TEST(PathList, LeavesOutWhatWouldBreakTheList) {
  // An empty result stands for a directory that has no old form; the list must then leave it out
  // without a stray separator.
  const auto mapper = [](std::string_view directory) {
    return directory == "gone" ? std::string() : "C:\\" + std::string(directory);
  };
  const struct {
    const char* host;
    const char* old;
  } cases[] = {
      {"", ""},           {"a", "C:\\a"},      {"a:b", "C:\\a;C:\\b"}, {":a::b:", "C:\\a;C:\\b"},
      {"a;b:c", "C:\\c"}, {"gone:c", "C:\\c"},
  };
  // In "a;b:c" the host's first directory is "a;b"; since ";" separates the old list, it would
  // read as two directories, so only "C:\c" remains.
  for (const auto& c : cases) {
    EXPECT_EQ(dos::system::OldFormOfPathList(c.host, mapper), c.old) << c.host;
  }
}

TEST(Version, MajorInTheLowByteMinorInTheHigh) {
  // clang-format off
  const struct {
    const char* release;
    // For 5.15 the minor 15 is 0x0F and the major 5 is 0x05, giving 0x0F05. A missing number
    // counts as 0, and a major over 255 keeps its low byte: 300 is 0x12C, so 0x2C.
    std::uint16_t word;
  } cases[] = {
      {"6.1.0-18-amd64", 0x0106}, {"5.15.0-91-generic", 0x0F05}, {"4.19", 0x1304},
      {"6", 0x0006},              {"6.22", 0x1606},              {"", 0x0000},
      {"300.2", 0x022C},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(dos::system::VersionWordOfRelease(c.release), c.word) << c.release;
  }
  EXPECT_GE(dos::SystemVersion() & 0xFF, 3) << "a host kernel of version 3 or later";
}

constexpr std::uint8_t kProvided[] = {0x08, 0x09, 0x10, 0x11, 0x12, 0x13};

TEST(InterruptTable, ProvidedServicesHaveTheirOwnEntriesAndTheRestAreZero) {
  std::set<std::uint32_t> entries;
  for (const std::uint8_t vector : kProvided) {
    const std::uint32_t entry = dos::GetInterruptVector(vector);
    EXPECT_NE(entry, 0u) << int{vector};
    // Asking again must give the same entry, not a new one for each call.
    EXPECT_EQ(dos::GetInterruptVector(vector), entry) << int{vector};
    entries.insert(entry);
  }
  EXPECT_EQ(entries.size(), std::size(kProvided)) << "each service its own routine";

  const std::set<int> provided(std::begin(kProvided), std::end(kProvided));
  // Left out of the check for zero; 0x23, for one, depends on the SIGINT handler, as the next test
  // shows.
  const std::set<int> takenOver = {0x1B, 0x23, 0x24};
  // An int, because an 8-bit counter would wrap from 255 to 0 and the loop would not end.
  for (int vector = 0; vector < 256; ++vector) {
    if (provided.count(vector) != 0 || takenOver.count(vector) != 0) continue;
    EXPECT_EQ(dos::GetInterruptVector(static_cast<std::uint8_t>(vector)), 0u) << vector;
  }
}

void OwnInterruptHandler(int) {}

TEST(InterruptTable, CtrlCPointsToTheInstalledHandlerOnlyWhileOneIsInstalled) {
  // The handling of SIGINT belongs to the whole process, so it is kept here and put back at the
  // end; the EXPECT checks between do not leave the test early.
  struct sigaction saved {};
  struct sigaction handler {};
  handler.sa_handler = OwnInterruptHandler;
  sigemptyset(&handler.sa_mask);
  sigaction(SIGINT, &handler, &saved);
  EXPECT_EQ(dos::GetInterruptVector(0x23), rt::ImageOffset(reinterpret_cast<const void*>(&OwnInterruptHandler)));
  handler.sa_handler = SIG_DFL;
  sigaction(SIGINT, &handler, nullptr);
  EXPECT_EQ(dos::GetInterruptVector(0x23), 0u);
  sigaction(SIGINT, &saved, nullptr);
}

}  // namespace
