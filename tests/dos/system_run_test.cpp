// Running programs: the codes of the programs that cannot run, a real script run to its end, the
// relay between the child's terminal and the screen, and the pieces that the relay is made of.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/system/child_process.h"
#include "platform/dos/system/child_terminal_type.h"
#include "platform/dos/system/command_tail.h"
#include "platform/host/host_text.h"
#include "tests/support/deep_directory.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

void MakeFile(const fs::path& path, std::string_view bytes, mode_t mode) {
  std::ofstream(path, std::ios::binary) << bytes;
  chmod(path.c_str(), mode);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// A scratch directory as the working directory, which is the current directory of drive C:.
class RunProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path& work = work_.path();
    saved_ = fs::current_path();
    fs::current_path(work);
    fs::create_directory(work / "subdir");
    MakeFile(work / "plain.txt", "#!/bin/sh\necho never\n", 0644);
    MakeFile(work / "text", "echo a script without its first line\n", 0755);
    MakeFile(work / "badimage",
             "\x7f"
             "ELF but nothing a host could load",
             0755);
    MakeFile(work / "nointerp", "#!/no/such/interpreter\n", 0755);
    MakeFile(work / "echoargs", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\"\nprintf '\\n'\nexit 3\n", 0755);
  }
  void TearDown() override { fs::current_path(saved_); }

  // Runs the program with standard output redirected to a file, as a redirecting shell would, and
  // returns what the program wrote there.
  std::string RunRedirected(std::string_view path, std::string_view tail) {
    const fs::path target = work_.path() / "stdout.txt";
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int file = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(file, STDOUT_FILENO);
    close(file);
    dos::RunProgram(path, tail);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return ReadFile(target);
  }

  test_support::TempDir work_{"system_run_"};
  fs::path saved_;
};

TEST_F(RunProgramTest, ProgramsThatCannotRunGiveTheOldSystemsCodes) {
  const struct {
    const char* path;
    std::int16_t code;
  } cases[] = {
      {"NOSUCH", 2},
      {"nosuch.exe", 2},
      {"C:\\no\\such\\dir\\prog", 3},
      {"nosuchdir\\prog", 3},
      {"plain.txt\\prog", 3},  // a file where a directory should be
      {"Q:\\PROG", 3},         // a drive that does not exist
      {"SUBDIR", 5},
      {"", 5},  // the current directory
      {"plain.txt", 5},
      {"text", 11},
      {"badimage", 11},  // refused by exec itself
      {"nointerp", 2},   // the interpreter is missing
  };
  for (const auto& c : cases) {
    dos::DosError = -1;
    EXPECT_EQ(RunRedirected(c.path, "never run"), "") << c.path;
    EXPECT_EQ(dos::DosError, c.code) << c.path;
  }
}

TEST_F(RunProgramTest, AScriptRunsToItsEndWithTheTailAsItsArguments) {
  const struct {
    const char* path;
    std::string tail;
    std::string output;
  } cases[] = {
      {"ECHOARGS", "", "0|\n"},
      {"echoargs", "  one   two\tthree ", "3|one|two|three|\n"},
      {"C:echoargs", "*.333", "1|*.333|\n"},
      {"echoargs", std::string(130, 'x'), "1|" + std::string(126, 'x') + "|\n"},
  };
  for (const auto& c : cases) {
    dos::DosError = -1;
    EXPECT_EQ(RunRedirected(c.path, c.tail), c.output) << c.path << " " << c.tail;
    EXPECT_EQ(dos::DosError, 0) << "the child's exit code is not an error";
  }
}

// A program in a directory deeper than a host path may name (40 levels of 120 bytes) runs through
// a descriptor of its directory: an image by a link to it, and a script, whose interpreter reads it
// through that descriptor.
TEST_F(RunProgramTest, AProgramPastTheHostsPathLimitRuns) {
  const test_support::DeepDirectory deep(work_.path(), 40, 120);
  deep.File("echoargs", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\"\nprintf '\\n'\n");
  ASSERT_EQ(fchmodat(deep.fd(), "echoargs", 0755, 0), 0);
  ASSERT_EQ(symlinkat("/bin/echo", deep.fd(), "echo"), 0);
  ASSERT_EQ(fchdir(deep.fd()), 0);
  const struct {
    const char* path;
    const char* output;
  } cases[] = {{"ECHOARGS", "2|deep|down|\n"}, {"ECHO", "deep down\n"}};
  for (const auto& c : cases) {
    dos::DosError = -1;
    EXPECT_EQ(RunRedirected(c.path, "deep down"), c.output) << c.path;
    EXPECT_EQ(dos::DosError, 0) << c.path;
  }
}

// Runs a shell command on a terminal of the given size; what it writes there is collected.
struct Relayed {
  int result;
  std::string shown;
};

Relayed RelayShell(const std::string& command, int keyboard = -1, int columns = 80, int rows = 25) {
  Relayed relayed{};
  dos::system::ChildTerminal terminal;
  terminal.columns = columns;
  terminal.rows = rows;
  terminal.keyboardFd = keyboard;
  terminal.showOutput = [&relayed](std::string_view bytes) {
    relayed.shown.append(bytes);
    return std::string();
  };
  relayed.result = dos::system::RunChild("/bin/sh", {"-c", command}, terminal);
  return relayed;
}

TEST(ChildTerminal, OutputOfBothStreamsIsShownInOrderWithPcLineEnds) {
  const Relayed relayed = RelayShell("echo out; echo err >&2; printf 'last'");
  EXPECT_EQ(relayed.result, 0);
  EXPECT_EQ(relayed.shown, "out\r\nerr\r\nlast");
}

TEST(ChildTerminal, TheChildSeesATerminalOfTheScreensSizeAndTheConsolesType) {
  const Relayed relayed = RelayShell("stty size; echo \"$TERM\"; test -t 0 && echo tty", -1, 40, 12);
  EXPECT_EQ(relayed.shown, "12 40\r\nkalvinor-pc\r\ntty\r\n");
}

TEST(ChildTerminal, KeysReachTheChildAndAreEchoed) {
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(write(keys[1], "typed\r", 6), 6);
  const Relayed relayed = RelayShell("read line; echo \"got $line\"", keys[0]);
  close(keys[0]);
  close(keys[1]);
  EXPECT_EQ(relayed.shown, "typed\r\ngot typed\r\n");
}

TEST(ChildTerminal, AllOutputOfAChildThatEndsAtOnceIsShown) {
  const Relayed relayed = RelayShell("seq 1 20000");
  std::string expected;
  for (int i = 1; i <= 20000; ++i) expected += std::to_string(i) + "\r\n";
  EXPECT_EQ(relayed.shown.size(), expected.size());
  EXPECT_EQ(relayed.shown, expected);
}

TEST(ChildTerminal, AProgramThatExecCannotStartIsReportedAndNotRun) {
  dos::system::ChildTerminal terminal;
  std::string shown;
  terminal.showOutput = [&shown](std::string_view bytes) {
    shown.append(bytes);
    return std::string();
  };
  EXPECT_EQ(dos::system::RunChild("/no/such/program", {}, terminal), 2);
  EXPECT_EQ(shown, "");
}

// terminfo's own reader takes the entry for what ChildConsole acts on, and for nothing more.
TEST(ChildTerminalType, TerminfoReadsTheEntryAsWritten) {
  const test_support::TempDir terminfo("ti");
  ASSERT_TRUE(dos::system::ProvideTerminalEntry(terminfo.path().string()));
  ASSERT_TRUE(dos::system::ProvideTerminalEntry(terminfo.path().string())) << "there already";
  const std::string command = "infocmp -1 -x -A " + terminfo.path().string() + " kalvinor-pc 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string listing;
  char chunk[512];
  while (const std::size_t got = fread(chunk, 1, sizeof chunk, pipe)) listing.append(chunk, got);
  ASSERT_EQ(pclose(pipe), 0) << listing;
  std::vector<std::string> capabilities;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '\t') continue;
    capabilities.push_back(line.substr(1, line.find_first_of("=#,") - 1));
  }
  const std::vector<std::string> screen = {
      "am",   "msgr", "colors", "cols",  "it",    "lines", "ncv",  "pairs", "bel",   "blink", "bold", "clear",
      "cr",   "cub",  "cub1",   "cud",   "cud1",  "cuf",   "cuf1", "cup",   "cuu",   "cuu1",  "ed",   "el",
      "el1",  "il",   "il1",    "dl",    "dl1",   "home",  "ht",   "ind",   "invis", "op",    "rc",   "rev",
      "rmso", "rmul", "sc",     "setab", "setaf", "sgr",   "sgr0", "smso",  "smul",  "u6",    "u7"};
  for (const std::string& capability : capabilities) {
    const bool key = capability.starts_with("k");
    EXPECT_TRUE(key || std::find(screen.begin(), screen.end(), capability) != screen.end())
        << "described but not acted on: " << capability;
  }
  EXPECT_EQ(capabilities.size(), screen.size() + 21) << listing;
  EXPECT_NE(listing.find("cup=\\E[%i%p1%d;%p2%dH,"), std::string::npos) << listing;
  EXPECT_NE(listing.find("kcuu1=\\E[A,"), std::string::npos) << listing;
}

TEST(CommandTail, SplitAtBlanks) {
  const struct {
    const char* tail;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"DIR *.exe", {"DIR", "*.exe"}},
      {" \t a\t\tb  c ", {"a", "b", "c"}},
      {"\\*.333", {"\\*.333"}},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::system::SplitTail(c.tail), c.words) << c.tail;
}

TEST(ScreenText, Utf8BecomesCodePage437) {
  const struct {
    std::vector<std::string> pieces;
    std::string shown;
  } cases[] = {
      {{"plain\r\n"}, "plain\r\n"},
      {{"\xc3\xa9t\xc3\xa9"}, "\x82t\x82"},                // é
      {{"\xe2\x94", "\x80\xe2", "\x94\x82"}, "\xc4\xb3"},  // ─ │ split between pieces
      {{"\xe2\x82\xac"}, "?"},                             // € is not in code page 437
      {{"\x82 lone"}, "\x82 lone"},                        // not UTF-8: taken as code page 437
      {{"\xc0\xaf"}, "\xc0\xaf"},                          // an overlong form is not a character
      {{"\xc3 x"}, "\xc3 x"},                              // a lead byte without its continuation
      {{"end\xc3"}, "end\xc3"},                            // held back, then given back at the end
  };
  for (const auto& c : cases) {
    host::cp437::HostTextDecoder decoder;
    std::string shown;
    for (const std::string& piece : c.pieces) shown += decoder.Decode(piece);
    shown += decoder.Finish();
    EXPECT_EQ(shown, c.shown) << c.pieces.front();
  }
}

}  // namespace
