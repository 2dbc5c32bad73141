// The emulated clock and flags: the calendar, the state file's text, and setting and reading
// back through the facility with the state file in a temporary directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/system/calendar.h"
#include "platform/dos/system/host_clock.h"
#include "system_state_fixture.h"
#include "tests/support/unprivileged_user.h"

namespace {

using namespace dos::system;

struct DatedDay {
  CalendarDate date;
  std::int64_t days;
  int dayOfWeek;
};

TEST(Calendar, KnownDaysAndWeekdays) {
  // clang-format off
  const DatedDay cases[] = {
      {{1970, 1, 1}, 0, 4},        {{1969, 12, 31}, -1, 3},    {{1980, 1, 1}, 3652, 2},
      {{2000, 2, 29}, 11016, 2},   {{2000, 3, 1}, 11017, 3},   {{1999, 11, 11}, 10906, 4},
      {{2100, 3, 1}, 47541, 1},
  };
  // clang-format on
  for (const DatedDay& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.date.year << "-" << c.date.month << "-" << c.date.day);
    EXPECT_EQ(DaysFromDate(c.date), c.days);
    const CalendarDate back = DateFromDays(c.days);
    EXPECT_EQ(back.year, c.date.year);
    EXPECT_EQ(back.month, c.date.month);
    EXPECT_EQ(back.day, c.date.day);
    EXPECT_EQ(DayOfWeek(c.days), c.dayOfWeek);
  }
}

// Every day of the settable years and one either side: consecutive days are consecutive dates.
TEST(Calendar, DaysAndDatesAgreeOverTheSettableYears) {
  const std::int64_t first = DaysFromDate({1979, 1, 1});
  const std::int64_t last = DaysFromDate({2101, 1, 1});
  for (std::int64_t days = first; days <= last; ++days) {
    const CalendarDate date = DateFromDays(days);
    ASSERT_EQ(DaysFromDate(date), days) << date.year << "-" << date.month << "-" << date.day;
    ASSERT_EQ(DayOfWeek(days), (DayOfWeek(days - 1) + 1) % 7);
  }
}

TEST(Calendar, SettableDatesAndValidTimes) {
  // clang-format off
  const struct {
    CalendarDate date;
    bool settable;
  } dates[] = {
      {{1980, 1, 1}, true},    {{2099, 12, 31}, true},  {{1979, 12, 31}, false},
      {{2100, 1, 1}, false},   {{2000, 2, 29}, true},   {{2000, 2, 30}, false},
      {{2023, 2, 29}, false},  {{2024, 2, 29}, true},   {{1999, 4, 31}, false},
      {{1999, 13, 1}, false},  {{1999, 0, 1}, false},   {{1999, 1, 0}, false},
  };
  // clang-format on
  for (const auto& c : dates) {
    EXPECT_EQ(IsSettableDate(c.date), c.settable) << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
  // clang-format off
  const struct {
    TimeOfDay time;
    bool valid;
  } times[] = {
      {{0, 0, 0, 0}, true},    {{23, 59, 59, 99}, true}, {{24, 0, 0, 0}, false},
      {{0, 60, 0, 0}, false},  {{0, 0, 60, 0}, false},   {{0, 0, 0, 100}, false},
      {{-1, 0, 0, 0}, false},
  };
  // clang-format on
  for (const auto& c : times) {
    EXPECT_EQ(IsValidTime(c.time), c.valid)
        << c.time.hour << ":" << c.time.minute << ":" << c.time.second << "," << c.time.hundredths;
  }
}

TEST(Calendar, MomentsSplitIntoDayAndTimeOfDay) {
  const std::int64_t moment = MomentOf(DaysFromDate({1999, 11, 11}), {1, 2, 3, 4}) + 9'999'999;
  EXPECT_EQ(DayOf(moment), 10906);
  const TimeOfDay time = TimeOf(moment);  // cut, never rounded up, to hundredths
  EXPECT_EQ(time.hundredths, 4);
  EXPECT_EQ(time.hour, 1);
  EXPECT_EQ(time.minute, 2);
  EXPECT_EQ(time.second, 3);
  // A moment just before 1970 belongs to the last day of 1969.
  EXPECT_EQ(DayOf(-1), -1);
  const TimeOfDay lastHundredth = TimeOf(-1);
  EXPECT_EQ(lastHundredth.hour, 23);
  EXPECT_EQ(lastHundredth.hundredths, 99);
}

TEST(StateText, RoundTripsAndRefusesDamage) {
  const MachineState state{-123456789012345, true, false, {{{4321, 98765}, -7}, {{12, 3}, 86400}}};
  const std::string text = FormatState(state, "boot-a");
  const std::optional<MachineState> back = ParseState(text, "boot-a");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->clockOffset, state.clockOffset);
  EXPECT_TRUE(back->breakChecking);
  EXPECT_FALSE(back->verifyChecking);
  ASSERT_EQ(back->temporaryClock.size(), 2u);
  EXPECT_EQ(back->temporaryClock[0].owner, (ProcessIdentity{4321, 98765}));
  EXPECT_EQ(back->temporaryClock[0].clockOffset, -7);
  EXPECT_EQ(back->temporaryClock[1].owner, (ProcessIdentity{12, 3}));
  EXPECT_EQ(back->temporaryClock[1].clockOffset, 86400);

  const auto replaced = [&text](std::string_view from, std::string_view to) {
    std::string changed = text;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  const struct {
    const char* what;
    std::string text;
  } damaged[] = {
      {"empty", ""},
      {"another boot", FormatState(state, "boot-b")},
      {"cut short", text.substr(0, text.size() - 1)},
      {"half the file", text.substr(0, text.size() / 2)},
      {"another header", replaced("state 2", "state 3")},
      {"the first format with temporary settings", replaced("state 2", "state 1")},
      {"a temporary setting cut short", replaced(" -7\n", "\n")},
      {"a temporary setting of one number", replaced("4321 98765 -7", "4321")},
      {"a temporary setting with a word", replaced("98765", "start")},
      {"a temporary setting of process 0", replaced("4321 ", "0 ")},
      {"a temporary setting of a negative start", replaced("98765", "-98765")},
      {"offset not a number", replaced("-123456789012345", "-12x")},
      {"offset too large", replaced("-123456789012345", "99999999999999999999")},
      {"flag not 0 or 1", replaced("break-checking 1", "break-checking 2")},
      {"key missing", replaced("verify-checking ", "")},
      {"extra line", text + "more 1\n"},
      {"text of another kind",
       "\x7f"
       "ELF\x02\x01\x01"},
  };
  for (const auto& c : damaged) {
    EXPECT_FALSE(ParseState(c.text, "boot-a").has_value()) << c.what;
  }
}

// A file of the format before this one, which had no temporary settings, reads as it was written.
TEST(StateText, TheFormatBeforeReadsAsItWas) {
  const std::optional<MachineState> state = ParseState(
      "kalvinor machine state 1\nboot-id boot-a\nclock-offset-ns -8640000\nbreak-checking 0\nverify-checking 1\n",
      "boot-a");
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->clockOffset, -8640000);
  EXPECT_FALSE(state->breakChecking);
  EXPECT_TRUE(state->verifyChecking);
  EXPECT_TRUE(state->temporaryClock.empty());
}

// A program sees its own temporary setting, the others the one set last, and with none the clock
// under them all.
TEST(StateText, WhoSeesWhichTemporarySetting) {
  const ProcessIdentity a{10, 1}, b{20, 2}, c{30, 3};
  const MachineState state{5, false, false, {{a, 100}, {b, 200}}};
  EXPECT_EQ(ClockOffsetSeenBy(state, a), 100);
  EXPECT_EQ(ClockOffsetSeenBy(state, b), 200);
  EXPECT_EQ(ClockOffsetSeenBy(state, c), 200);
  EXPECT_EQ(ClockOffsetSeenBy(MachineState{5, false, false, {}}, a), 5);
}

// The start time is the 22nd field, counted after the name, which may hold blanks and ")".
TEST(ProcessStatus, StartTimeAndEndFromTheStatLine) {
  const std::string rest = " 1 1 0 -1 4194304 100 0 0 0 0 0 0 0 20 0 1 0 153926 3133440 388\n";
  const struct {
    std::string line;
    std::optional<std::uint64_t> startTime;
    bool ended;
  } cases[] = {
      {"26134 (cat) R 26130" + rest, 153926, false},
      {"26134 (a b) c) S 26130" + rest, 153926, false},
      {"26134 (kalvinor) Z 26130" + rest, 153926, true},
      {"26134 (kalvinor) X 26130" + rest, 153926, true},
      {"26134 (cat) R 26130 1 1 0", std::nullopt, false},
      {"26134 (cat R 26130" + rest, std::nullopt, false},
      {"", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const std::optional<ProcessStatus> status = ParseProcessStatus(c.line);
    ASSERT_EQ(status.has_value(), c.startTime.has_value()) << c.line;
    if (!status) continue;
    EXPECT_EQ(status->startTime, *c.startTime) << c.line;
    EXPECT_EQ(status->ended, c.ended) << c.line;
  }
  EXPECT_TRUE(IsRunning(ThisProcess()));
  EXPECT_FALSE(IsRunning({ThisProcess().id, ThisProcess().startTime + 1}));
}

struct ClockReading {
  std::uint16_t year, month, day, dayOfWeek, hour, minute, second, hundredths;
};

ClockReading ReadClock() {
  ClockReading r{};
  dos::GetClockDate(r.year, r.month, r.day, r.dayOfWeek);
  dos::GetClockTime(r.hour, r.minute, r.second, r.hundredths);
  return r;
}

using ClockTest = MachineStateTest;

TEST_F(ClockTest, ASetMomentReadsBackAndRunsOn) {
  dos::SetClockDate(1999, 11, 11);
  dos::SetClockTime(1, 2, 3, 4);
  const ClockReading set = ReadClock();
  EXPECT_EQ(set.year, 1999);
  EXPECT_EQ(set.month, 11);
  EXPECT_EQ(set.day, 11);
  EXPECT_EQ(set.dayOfWeek, 4);
  EXPECT_EQ(set.hour, 1);
  EXPECT_EQ(set.minute, 2);
  EXPECT_EQ(set.second, 3);
  EXPECT_GE(set.hundredths, 4);
  EXPECT_LT(set.hundredths, 30);

  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  const ClockReading later = ReadClock();
  EXPECT_EQ(later.second, 3);
  EXPECT_GE(later.hundredths, set.hundredths + 12);
}

TEST_F(ClockTest, SettingTheDateKeepsTheTimeAndTheTimeKeepsTheDate) {
  dos::SetClockTime(12, 0, 0, 0);
  dos::SetClockDate(2024, 2, 29);
  ClockReading r = ReadClock();
  EXPECT_EQ((std::array{r.year, r.month, r.day, r.hour, r.minute}), (std::array<std::uint16_t, 5>{2024, 2, 29, 12, 0}));
  dos::SetClockTime(23, 59, 58, 0);
  r = ReadClock();
  EXPECT_EQ((std::array{r.year, r.month, r.day, r.hour, r.minute, r.second}),
            (std::array<std::uint16_t, 6>{2024, 2, 29, 23, 59, 58}));
}

TEST_F(ClockTest, DatesAndTimesThatDoNotExistChangeNothing) {
  dos::SetClockDate(2001, 6, 15);
  dos::SetClockTime(10, 20, 30, 0);
  const std::string before = [this] {
    std::ifstream file(statePath_);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }();
  dos::SetClockDate(2001, 2, 29);
  dos::SetClockDate(2001, 13, 1);
  dos::SetClockDate(1979, 12, 31);
  dos::SetClockDate(2100, 1, 1);
  dos::SetClockTime(24, 0, 0, 0);
  dos::SetClockTime(10, 60, 0, 0);
  dos::SetClockTime(10, 20, 60, 0);
  dos::SetClockTime(10, 20, 30, 100);
  std::ifstream file(statePath_);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), before);
  const ClockReading r = ReadClock();
  EXPECT_EQ((std::array{r.year, r.month, r.day, r.hour, r.minute, r.second}),
            (std::array<std::uint16_t, 6>{2001, 6, 15, 10, 20, 30}));
}

// The host's own date, as a check that the emulated clock shows it with no offset.
ClockReading HostDate() {
  const std::int64_t days = DayOf(HostLocalNow());
  const CalendarDate date = DateFromDays(days);
  return {static_cast<std::uint16_t>(date.year),
          static_cast<std::uint16_t>(date.month),
          static_cast<std::uint16_t>(date.day),
          0,
          0,
          0,
          0,
          0};
}

// Whether the clock shows the host's date, before or after a midnight that passes meanwhile.
::testing::AssertionResult ShowsTheHostsDate() {
  const ClockReading before = HostDate();
  const ClockReading shown = ReadClock();
  const ClockReading after = HostDate();
  const auto date = [](const ClockReading& r) { return std::array{r.year, r.month, r.day}; };
  if (date(shown) == date(before) || date(shown) == date(after)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the clock shows " << shown.year << "-" << shown.month << "-" << shown.day;
}

TEST_F(ClockTest, WithoutAUsableFileTheClockIsTheHostsAndBothFlagsAreOff) {
  const struct {
    const char* what;
    std::string text;
  } files[] = {
      {"another boot", FormatState({100 * kNanosPerDay, true, true, {}}, "not this boot")},
      {"cut short", FormatState({100 * kNanosPerDay, true, true, {}}, HostBootId()).substr(0, 40)},
  };
  for (const auto& c : files) {
    SCOPED_TRACE(c.what);
    WriteStateFile(c.text);
    EXPECT_FALSE(dos::GetBreakChecking());
    EXPECT_FALSE(dos::GetVerifyChecking());
    EXPECT_TRUE(ShowsTheHostsDate());
  }
  std::filesystem::remove(statePath_);
  EXPECT_FALSE(dos::GetBreakChecking());
  EXPECT_FALSE(dos::GetVerifyChecking());
}

// Runs the function in a child process and returns its exit code.
template <class Function>
int InChild(Function function) {
  const pid_t child = fork();
  if (child == 0) _exit(function());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the function in that many child processes at once; true when each ended with exit code 0.
template <class Function>
bool AllAtOnce(int programs, Function function) {
  std::vector<pid_t> children;
  for (int p = 0; p < programs; ++p) {
    const pid_t child = fork();
    if (child == 0) _exit(function());
    children.push_back(child);
  }
  bool allSucceeded = true;
  for (const pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    allSucceeded = allSucceeded && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return allSucceeded;
}

TEST_F(ClockTest, FlagsOutliveTheProgramThatSetThem) {
  EXPECT_EQ(InChild([] {
              dos::SetBreakChecking(true);
              dos::SetVerifyChecking(false);
              return 0;
            }),
            0);
  EXPECT_TRUE(dos::GetBreakChecking());
  EXPECT_FALSE(dos::GetVerifyChecking());
  dos::SetVerifyChecking(true);
  dos::SetBreakChecking(false);
  EXPECT_EQ(InChild([] { return (dos::GetBreakChecking() ? 1 : 0) | (dos::GetVerifyChecking() ? 2 : 0); }), 2);
}

// Changes made by programs at the same time are all kept: each read-modify-write holds the lock.
TEST_F(ClockTest, ConcurrentChangesAreNeitherLostNorMixed) {
  constexpr int kPrograms = 4;
  constexpr int kChangesEach = 40;
  EXPECT_TRUE(AllAtOnce(kPrograms, [] {
    for (int i = 0; i < kChangesEach; ++i) {
      UpdateMachineState([](MachineState& state) { ++state.clockOffset; });
      dos::SetBreakChecking(i % 2 == 0);
    }
    return 0;
  }));
  std::ifstream file(statePath_);
  const std::string text(std::istreambuf_iterator<char>(file), {});
  const std::optional<MachineState> state = ParseState(text, HostBootId());
  ASSERT_TRUE(state.has_value()) << text;
  EXPECT_EQ(state->clockOffset, kPrograms * kChangesEach);
  EXPECT_FALSE(state->breakChecking);  // every program's last change switched it off
  for (const auto& entry : std::filesystem::directory_iterator(statePath_.parent_path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "state" || name == "state.lock") << "left behind: " << name;
  }
}

// A clock set and read back, and the flags too, in one program: what the info test relies on.
bool SetMomentReadsBack() {
  dos::SetClockDate(1999, 11, 11);
  dos::SetClockTime(1, 2, 3, 4);
  dos::SetBreakChecking(true);
  const ClockReading r = ReadClock();
  return r.year == 1999 && r.month == 11 && r.day == 11 && r.hour == 1 && r.minute == 2 && dos::GetBreakChecking();
}

std::vector<std::string> NamesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Where the state file cannot be kept, the state lives in the program: a set still reads back,
// and nothing is made where it should not be.
TEST_F(ClockTest, ASetReadsBackWhereTheStateFileCannotBeKept) {
  const std::filesystem::path directory = statePath_.parent_path();
  std::filesystem::create_directories(directory);
  const struct {
    const char* what;
    std::function<void()> prepare;
  } cases[] = {
      {"a directory", [&] { std::filesystem::create_directory(statePath_); }},
      {"a FIFO", [&] { mkfifo(statePath_.c_str(), 0600); }},
      {"a file that is no state file", [&] { WriteStateFile("\x01\x02 not a state file"); }},
      {"a link to nothing", [&] { std::filesystem::create_symlink(directory / "elsewhere", statePath_); }},
      {"a lock file that links to nothing",
       [&] { std::filesystem::create_symlink(directory / "elsewhere", directory / "state.lock"); }},
      {"under a regular file",
       [&] {
         WriteStateFile("");
         UseStateLocation({(statePath_ / "state").string(), {}, {}});
       }},
      {"in a home where nothing can be made",
       [&] {
         UseStateLocation({std::nullopt, std::nullopt, "/proc"});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    c.prepare();
    EXPECT_EQ(InChild([] { return SetMomentReadsBack() ? 0 : 1; }), 0);
    EXPECT_FALSE(std::filesystem::exists(directory / "elsewhere"));
    UseStateLocation({statePath_.string(), {}, {}});
  }
}

// The state's directory behind a symbolic link in the user's home: the user's own link is
// followed, another user's is not, and nothing is made where it leads. Run as the superuser with
// that user's HOME, the program would otherwise write wherever that user chose.
TEST_F(ClockTest, AnotherUsersLinkOnTheWayIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a link to another user";
  const test_support::UnprivilegedUser nobody = test_support::Nobody();
  const std::filesystem::path home = statePath_.parent_path() / "home";
  const std::filesystem::path target = statePath_.parent_path() / "chosen";
  const std::filesystem::path link = home / ".local" / "state";
  for (const bool othersLink : {false, true}) {
    SCOPED_TRACE(othersLink ? "another user's link" : "the user's own link");
    std::filesystem::remove_all(statePath_.parent_path());
    std::filesystem::create_directories(target);
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(target, link);
    if (othersLink) {
      ASSERT_EQ(lchown(link.c_str(), nobody.uid, nobody.gid), 0);
    }
    UseStateLocation({std::nullopt, std::nullopt, home.string()});
    EXPECT_EQ(InChild([] { return SetMomentReadsBack() ? 0 : 1; }), 0);
    EXPECT_EQ(std::filesystem::exists(target / "kalvinor" / "state"), !othersLink);
    EXPECT_EQ(std::filesystem::exists(target / "kalvinor"), !othersLink);
  }
  UseStateLocation({statePath_.string(), {}, {}});
}

// A read-only file system (a read-only bind mount over the state's directory, in a mount
// namespace of the test's own): the state is read from it, and a set reads back all the same.
TEST_F(ClockTest, ASetReadsBackOnAReadOnlyFileSystem) {
  WriteStateFile(FormatState({0, false, true, {}}, HostBootId()));
  const std::string directory = statePath_.parent_path();
  const int result = InChild([&directory] {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, directory.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      return 77;
    }
    if (!dos::GetVerifyChecking()) return 2;
    return SetMomentReadsBack() ? 0 : 1;
  });
  if (result == 77) GTEST_SKIP() << "no mount namespace for a read-only bind mount";
  EXPECT_EQ(result, 0);
}

// A lock that another program holds costs at most about a second, once: the state then lives in
// the program.
TEST_F(ClockTest, AHeldLockIsWaitedForAboutASecondOnce) {
  WriteStateFile("");
  const int lock = open((statePath_.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(InChild([] { return SetMomentReadsBack() && SetMomentReadsBack() ? 0 : 1; }), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::milliseconds(2000));
  close(lock);
}

// An offset that would put the clock outside the years it shows, or past what a moment holds, is
// damage: the clock is the host's, and a set afterwards works.
TEST_F(ClockTest, AnOffsetOutOfRangeIsDamage) {
  const std::int64_t now = HostLocalNow();
  const std::int64_t to1800 = DaysFromDate({1800, 6, 1}) * kNanosPerDay - now;
  const std::int64_t to2122 = DaysFromDate({2122, 6, 1}) * kNanosPerDay - now;
  for (const std::int64_t offset :
       {to1800, to2122, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    SCOPED_TRACE(offset);
    WriteStateFile(FormatState({offset, true, false, {}}, HostBootId()));
    EXPECT_FALSE(dos::GetBreakChecking());
    const ClockReading before = HostDate();
    const ClockReading shown = ReadClock();
    const ClockReading after = HostDate();
    EXPECT_TRUE(shown.year == before.year || shown.year == after.year) << shown.year;
    EXPECT_EQ(InChild([] { return SetMomentReadsBack() ? 0 : 1; }), 0);
  }
}

// Programs ended by SIGTERM while they write the state leave nothing but the state and its lock.
TEST_F(ClockTest, AnEndDuringAWriteLeavesNoFileBehind) {
  WriteStateFile("");
  constexpr int kPrograms = 40;
  for (int p = 0; p < kPrograms; ++p) {
    const pid_t child = fork();
    if (child == 0) {
      for (;;) UpdateMachineState([](MachineState& state) { ++state.clockOffset; });
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500 + 97 * p));
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  EXPECT_EQ(NamesIn(statePath_.parent_path()), (std::vector<std::string>{"state", "state.lock"}));
  std::ifstream file(statePath_);
  const std::string text(std::istreambuf_iterator<char>(file), {});
  EXPECT_TRUE(ParseState(text, HostBootId()).has_value()) << text;
}

std::string StateFileText(const std::filesystem::path& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), {}};
}

// A program of its own, made by fork, that takes its next step each time it is told to and tells
// whether the step held; it ends after its last step.
class SteppedProgram {
 public:
  explicit SteppedProgram(std::vector<std::function<bool()>> steps) {
    int toChild[2], toParent[2];
    if (pipe(toChild) != 0 || pipe(toParent) != 0) throw std::runtime_error("no pipe");
    pid_ = fork();
    if (pid_ == 0) {
      char go = 0;
      for (const std::function<bool()>& step : steps) {
        const char held = read(toChild[0], &go, 1) == 1 && step() ? 1 : 0;
        if (write(toParent[1], &held, 1) != 1) _exit(1);
      }
      _exit(0);
    }
    close(toChild[0]);
    close(toParent[1]);
    tell_ = toChild[1];
    hear_ = toParent[0];
  }
  ~SteppedProgram() {
    close(tell_);
    close(hear_);
    waitpid(pid_, nullptr, 0);
  }
  SteppedProgram(const SteppedProgram&) = delete;
  SteppedProgram& operator=(const SteppedProgram&) = delete;

  bool Step() {
    const char go = 1;
    char held = 0;
    return write(tell_, &go, 1) == 1 && read(hear_, &held, 1) == 1 && held == 1;
  }

 private:
  pid_t pid_ = -1;
  int tell_ = -1;
  int hear_ = -1;
};

bool ShowsYear(int year) { return ReadClock().year == year; }

// Two programs set the clock temporarily at the same time, the second after reading the first's
// setting and setting back to it by hand. Whichever ends first, each sees its own setting while
// it lasts, the others see the one set last, and at the end the clock shows what it showed before
// either: here a date set for good beforehand.
TEST_F(ClockTest, TemporarySettingsUnwindWhicheverProgramEndsFirst) {
  for (const bool firstEndsFirst : {true, false}) {
    SCOPED_TRACE(firstEndsFirst ? "the first ends first" : "the second ends first");
    dos::SetClockDate(2010, 6, 15);
    std::optional<dos::TemporaryClockSettings> temporary;
    ClockReading saved{};
    SteppedProgram first({
        [&] {
          temporary.emplace();
          dos::SetClockDate(1999, 11, 11);
          return ShowsYear(1999);
        },
        [&] { return ShowsYear(1999); },
        [&] {
          dos::SetClockDate(2010, 6, 15);
          temporary.reset();
          return true;
        },
    });
    SteppedProgram second({
        [&] {
          saved = ReadClock();
          temporary.emplace();
          dos::SetClockDate(2005, 5, 5);
          return saved.year == 1999 && ShowsYear(2005);
        },
        [&] {
          dos::SetClockDate(saved.year, saved.month, saved.day);
          temporary.reset();
          return true;
        },
    });
    ASSERT_TRUE(first.Step());
    EXPECT_TRUE(ShowsYear(1999));
    ASSERT_TRUE(second.Step());
    EXPECT_TRUE(ShowsYear(2005)) << "the setting made last";
    EXPECT_TRUE(first.Step()) << "its own setting";
    if (firstEndsFirst) {
      EXPECT_TRUE(first.Step());
      EXPECT_TRUE(ShowsYear(2005));
      EXPECT_TRUE(second.Step());
    } else {
      EXPECT_TRUE(second.Step());
      EXPECT_TRUE(ShowsYear(1999));
      EXPECT_TRUE(first.Step());
    }
    const ClockReading after = ReadClock();
    EXPECT_EQ((std::array{after.year, after.month, after.day}), (std::array<std::uint16_t, 3>{2010, 6, 15}));
    EXPECT_EQ(StateFileText(statePath_).find("temporary-clock"), std::string::npos) << StateFileText(statePath_);
  }
}

// The information test's clock steps; true when the moment set read back.
bool SetAndSetBack() {
  const ClockReading saved = ReadClock();
  const dos::TemporaryClockSettings temporary;
  dos::SetClockDate(1999, 11, 11);
  dos::SetClockTime(1, 2, 3, 4);
  const ClockReading set = ReadClock();
  dos::SetClockDate(saved.year, saved.month, saved.day);
  dos::SetClockTime(saved.hour, saved.minute, saved.second, saved.hundredths);
  return set.year == 1999 && set.month == 11 && set.day == 11 && set.hour == 1 && set.minute == 2;
}

// Whether the state file holds a temporary setting of the process.
bool HoldsASettingOf(const std::filesystem::path& path, pid_t process) {
  const std::optional<MachineState> state = ParseState(StateFileText(path), HostBootId());
  return state && std::any_of(state->temporaryClock.begin(), state->temporaryClock.end(),
                              [process](const TemporaryClockSetting& setting) { return setting.owner.id == process; });
}

// A program killed while it has the clock set, at random moments of setting and setting back,
// leaves its setting in the file; the next read drops it, a zombie that its parent has not yet
// waited for counting as ended, and the next write leaves it out.
TEST_F(ClockTest, AProgramKilledWhileItHasTheClockSetLeavesNothingBehind) {
  constexpr int kTries = 50;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::minstd_rand random(seed);
  std::uniform_int_distribution<int> microseconds(200, 3000);
  WriteStateFile("");
  int killedWhileSet = 0;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const pid_t child = fork();
    if (child == 0) {
      for (;;) SetAndSetBack();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds(random)));
    kill(child, SIGKILL);
    siginfo_t ended{};
    waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT);
    if (HoldsASettingOf(statePath_, child)) ++killedWhileSet;
    EXPECT_TRUE(ShowsTheHostsDate()) << "try " << attempt;
    waitpid(child, nullptr, 0);
  }
  EXPECT_GE(killedWhileSet, kTries / 10) << "too few kills came while the clock was set";
  std::cout << killedWhileSet << " of " << kTries << " killed while the clock was set\n";
  dos::SetBreakChecking(false);
  EXPECT_EQ(StateFileText(statePath_).find("temporary-clock"), std::string::npos) << StateFileText(statePath_);
}

// Programs that set the clock and set it back at the same time each read back their own setting,
// and leave the clock showing the host's date.
TEST_F(ClockTest, ProgramsSettingTheClockAtOnceLeaveItAsItWas) {
  constexpr int kPrograms = 20;
  constexpr int kRunsEach = 10;
  EXPECT_TRUE(AllAtOnce(kPrograms, [] {
    bool readBack = true;
    for (int run = 0; run < kRunsEach; ++run) readBack = SetAndSetBack() && readBack;
    return readBack ? 0 : 1;
  })) << "a program read back another's setting";
  EXPECT_TRUE(ShowsTheHostsDate());
  EXPECT_EQ(StateFileText(statePath_).find("temporary-clock"), std::string::npos) << StateFileText(statePath_);
}

}  // namespace
