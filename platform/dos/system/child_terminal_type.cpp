/*
 * Builds a compiled terminfo entry in memory from three tables and keeps a copy of it on disk.
 * CompiledTerminalEntry puts each capability at the index that terminfo's own name lists give it,
 * marks the gaps as absent, and joins header, names, flags, numbers, string offsets and string
 * table in that order. ProvideTerminalEntry compares the result with the stored file and replaces
 * the file when they differ. The tables have to agree with what ChildConsole carries out, since
 * programs send what the entry promises.
 */
#include "platform/dos/system/child_terminal_type.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/host/read_all.h"
#include "platform/host/unique_fd.h"
#include "platform/host/write_all.h"
#include "platform/machine/screen_size.h"
// Last: terminfo's header defines macros with everyday names.
#include <term.h>

namespace dos::system {
namespace {

constexpr std::string_view kDescription = "PC screen of a program run by kalvinor";
// Marks the format with 16-bit numbers. Octal 0432 is 0x011A, stored as the bytes 1A 01.
constexpr std::uint16_t kLegacyMagic = 0432;
// Stands for a missing number and for the offset of a missing string alike.
constexpr std::int16_t kAbsent = -1;
constexpr mode_t kPrivateDirectory = 0700;
constexpr mode_t kEntryMode = 0644;

struct Flag {
  const char* name;
};
struct Number {
  const char* name;
  std::int16_t value;
};
struct Text {
  const char* name;
  const char* value;
};

// What the screen acts on: the cursor wraps at the right edge and moves without disturbing the
// colours; 8 colours, the PC's in another order; underline shows as a colour, so not with them.
constexpr Flag kFlags[] = {{"am"}, {"msgr"}};
// The tab width must equal the console's kTabWidth, and 64 pairs are 8 foregrounds times 8
// backgrounds. The size is a default; RunChild sets the real one on the child's terminal.
constexpr Number kNumbers[] = {{"cols", machine::kDefaultColumns},
                               {"lines", machine::kDefaultRows},
                               {"it", 8},
                               {"colors", 8},
                               {"pairs", 64},
                               {"ncv", 2}};
// The order here is free, as each string is placed by its name. In "cup", %i adds 1 to both
// parameters because terminfo counts from 0 and the console from 1: row 4, column 9 becomes ESC [
// 5 ; 10 H. "sgr" begins with 0 to drop the old attributes and then adds those asked for, so bold
// with reverse gives ESC [ 0 ; 7 ; 1 m.
constexpr Text kTexts[] = {
    {"bel", "\a"},
    {"cr", "\r"},
    {"ht", "\t"},
    {"ind", "\n"},
    {"cub1", "\b"},
    {"cud1", "\033[B"},
    {"cuf1", "\033[C"},
    {"cuu1", "\033[A"},
    {"cub", "\033[%p1%dD"},
    {"cud", "\033[%p1%dB"},
    {"cuf", "\033[%p1%dC"},
    {"cuu", "\033[%p1%dA"},
    {"cup", "\033[%i%p1%d;%p2%dH"},
    {"home", "\033[H"},
    {"clear", "\033[H\033[J"},
    {"ed", "\033[J"},
    {"el", "\033[K"},
    {"el1", "\033[1K"},
    {"il1", "\033[L"},
    {"il", "\033[%p1%dL"},
    {"dl1", "\033[M"},
    {"dl", "\033[%p1%dM"},
    {"sc", "\033[s"},
    {"rc", "\033[u"},
    {"sgr0", "\033[0m"},
    {"bold", "\033[1m"},
    {"blink", "\033[5m"},
    {"rev", "\033[7m"},
    {"invis", "\033[8m"},
    {"smso", "\033[7m"},
    {"rmso", "\033[0m"},
    {"smul", "\033[4m"},
    {"rmul", "\033[0m"},
    {"sgr", "\033[0%?%p1%p3%|%t;7%;%?%p2%t;4%;%?%p4%t;5%;%?%p6%t;1%;%?%p7%t;8%;m"},
    {"setaf", "\033[3%p1%dm"},
    {"setab", "\033[4%p1%dm"},
    {"op", "\033[39;49m"},
    {"u6", "\033[%i%d;%dR"},
    {"u7", "\033[6n"},
    // The keys as terminals send them with the cursor keys in their normal mode.
    {"kbs", "\177"},
    {"kcub1", "\033[D"},
    {"kcud1", "\033[B"},
    {"kcuf1", "\033[C"},
    {"kcuu1", "\033[A"},
    {"khome", "\033[H"},
    {"kend", "\033[F"},
    {"kich1", "\033[2~"},
    {"kdch1", "\033[3~"},
    {"kpp", "\033[5~"},
    {"knp", "\033[6~"},
    {"kf1", "\033OP"},
    {"kf2", "\033OQ"},
    {"kf3", "\033OR"},
    {"kf4", "\033OS"},
    {"kf5", "\033[15~"},
    {"kf6", "\033[17~"},
    {"kf7", "\033[18~"},
    {"kf8", "\033[19~"},
    {"kf9", "\033[20~"},
    {"kf10", "\033[21~"},
};

// The position of a capability in terminfo's own order of its kind.
std::size_t IndexOf(const char* const* names, std::string_view name) {
  // An unknown name yields the length of the list, so every name in the tables must be one of
  // terminfo's short names.
  std::size_t i = 0;
  while (names[i] != nullptr && name != names[i]) ++i;
  return i;
}

// Writes the low byte first whatever the host's byte order: 80 becomes 50 00 and -1 becomes FF FF.
void PutShort(std::string& out, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  out += static_cast<char>(bits & 0xFF);
  out += static_cast<char>(bits >> 8);
}

}  // namespace

std::string CompiledTerminalEntry() {
  const std::string names = std::string(kChildTerminalType) + "|" + std::string(kDescription);
  std::vector<char> flags;
  for (const Flag& flag : kFlags) {
    const std::size_t i = IndexOf(boolnames, flag.name);
    // The vector only grows, since a later name may have a lower index.
    flags.resize(std::max(flags.size(), i + 1), 0);
    flags[i] = 1;
  }
  std::vector<std::int16_t> numbers;
  for (const Number& number : kNumbers) {
    const std::size_t i = IndexOf(numnames, number.name);
    // "cols" has index 0 and "lines" index 2, so index 1 holds kAbsent until "it" fills it.
    numbers.resize(std::max(numbers.size(), i + 1), kAbsent);
    numbers[i] = number.value;
  }
  std::vector<std::int16_t> offsets;
  std::string table;
  for (const Text& text : kTexts) {
    const std::size_t i = IndexOf(strnames, text.name);
    offsets.resize(std::max(offsets.size(), i + 1), kAbsent);
    // The offset is the table's length before the string is added: "bel" gets 0, and as it takes
    // two bytes with its terminator, "cr" gets 2. The table must stay within the range of a 16-bit
    // signed offset.
    offsets[i] = static_cast<std::int16_t>(table.size());
    table.append(text.value).push_back('\0');
  }
  std::string entry;
  // The six header fields in their fixed order. The names' size includes the terminator; numbers
  // and offsets are counted in elements, not bytes.
  for (const std::size_t count :
       {std::size_t{kLegacyMagic}, names.size() + 1, flags.size(), numbers.size(), offsets.size(), table.size()}) {
    PutShort(entry, static_cast<std::int16_t>(count));
  }
  entry.append(names).push_back('\0');
  entry.append(flags.begin(), flags.end());
  if (entry.size() % 2 != 0) entry.push_back('\0');  // numbers start on an even byte
  for (const std::int16_t number : numbers) PutShort(entry, number);
  for (const std::int16_t offset : offsets) PutShort(entry, offset);
  return entry + table;
}

bool ProvideTerminalEntry(const std::string& terminfoDirectory) {
  const std::string letterDirectory = terminfoDirectory + "/" + kChildTerminalType.front();
  const std::string path = letterDirectory + "/" + std::string(kChildTerminalType);
  const std::string entry = CompiledTerminalEntry();
  // O_NONBLOCK keeps the open from waiting on a FIFO. A symbolic link fails to open, and the
  // rename below then replaces the link itself.
  if (const host::UniqueFd existing(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      existing.valid()) {
    // An entry with other contents falls through and is rewritten.
    if (host::ReadAll(existing.get(), entry.size() + 1) == entry) return true;  // one byte more: a longer file differs
  }
  // The results are ignored because the directories usually exist already; a real failure shows
  // when the file cannot be opened. The parent of the terminfo directory must exist.
  mkdir(terminfoDirectory.c_str(), kPrivateDirectory);
  mkdir(letterDirectory.c_str(), kPrivateDirectory);
  // The entry is written beside its final place and renamed, so a program reading it meets the old
  // file or the complete new one. A leftover from an interrupted run is truncated.
  const std::string temporary = path + ".new";
  const host::UniqueFd fd(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kEntryMode));
  if (!fd.valid()) return false;
  // The rename happens only after a complete write. On failure the file at the final path stays as
  // it was, and ChildEnvironment falls back to the plain terminal type.
  if (!host::WriteAll(fd.get(), entry) || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace dos::system
