// The environment test and the file-name test: environment values, and how paths split, are
// found along PATH and expand.
#include <string_view>

#include "dos_tests/dos_tests.h"
#include "frame/core/program.h"
#include "platform/crt/crt.h"
#include "platform/dos/dos.h"
#include "platform/runtime/write.h"

using namespace dos;
using rt::Chr;
using rt::Width;
using rt::WriteLn;

namespace {

constexpr std::uint8_t kLineFeed = 10;

// FSplit fills the three texts, whose capacities are 67, 8 and 4 characters; the last has room for
// a dot and three letters.
void ShowSplit(const rt::String path) {
  rt::ShortString<67> dir;
  rt::ShortString<8> name;
  rt::ShortString<4> ext;
  FSplit(path, dir, name, ext);
  WriteLn(StdOut, dir, "   ", name, "   ", ext);
}

void ShowSearch(const rt::String fileName) {
  // PATH is read again for each search, so the outcome depends on the environment the program runs
  // in.
  const rt::String dirList = EnvValue("PATH");
  const rt::ShortString<79> found = FSearch(fileName, dirList);
  if (found.empty()) {
    WriteLn(StdOut, Width(fileName, 12), " not found");
  } else {
    // An empty result means not found; anything else is expanded before it is shown. The width of
    // 12 fits an eight-letter name, a dot and three letters, which keeps the columns aligned.
    WriteLn(StdOut, Width(fileName, 12), " found as ", FExpand(found));
  }
}

}  // namespace

void EnvironmentTest() {
  crt::MoveCursor(1, 3);
  WriteLn(StdOut, "---testenv---");
  WriteLn(StdOut, "COMSPEC=", EnvValue("COMSPEC"));
  WriteLn(StdOut, "TEST=", EnvValue("TEST"));
}

void FileNameTest() {
  crt::MoveCursor(1, 3);
  WriteLn(StdOut, "--- FSplit test---");
  // The three paths cover a drive alone, a name without an extension, and nested directories with
  // one.
  ShowSplit("D:");
  ShowSplit("D:\\filename");
  ShowSplit("D:\\path\\path\\filename.ext");
  // The cursor is already at the start of a line, so the line feed leaves one empty line between
  // the sections.
  WriteLn(StdOut, Chr(kLineFeed), "--- FSearch test---");
  ShowSearch("XCOPY.EXE");
  ShowSearch("SORT.EXE");
  ShowSearch("COMMAND.COM");
  WriteLn(StdOut, Chr(kLineFeed), "--- FExpand test---");
  WriteLn(StdOut, ".    -->  ", FExpand("."));
  WriteLn(StdOut, "\\    -->  ", FExpand("\\"));
  WriteLn(StdOut, "..\\  -->  ", FExpand("..\\"));
}
