// The file find test: two directory searches, and for every match what opening it, its stamp and
// its attributes report.
#include <cstdint>

#include "dos_tests/dos_tests.h"
#include "frame/core/program.h"
#include "platform/crt/crt.h"
#include "platform/dos/dos.h"
#include "platform/runtime/write.h"

using namespace dos;
using rt::Width;
using rt::WriteLn;

namespace {

// An entry's index in the table is also its letter's position in the text, so reordering the
// entries reorders the output.
struct AttributeLetter {
  std::uint16_t bit;
  char letter;
};

// One position of the attribute text per bit, in this order.
// clang-format off
constexpr AttributeLetter kAttributeLetters[] = {
    {ReadOnly, 'R'}, {Hidden, 'H'},    {SysFile, 'S'},
    {VolumeID, 'V'}, {Directory, 'D'}, {Archive, 'A'},
};
// clang-format on

void ShowFind(const rt::String mask, std::uint16_t attributes) {
  WriteLn(StdOut, kCrLf, "FindFirst/FindNext: ", mask);
  FindRecord record;
  record = FindRecord{};
  rt::ShortString<67> dir;
  rt::ShortString<8> name;
  rt::ShortString<4> ext;
  // Only the directory part is used later: a match's record holds a bare name, which needs the
  // mask's directory in front before it can be opened.
  FSplit(mask, dir, name, ext);
  rt::TextChannel probe;
  FindFirst(mask, attributes, record);
  // DosError carries the search's result into this test. The body makes other DOS calls, so
  // FindNext has to stay the last of them.
  while (DosError == 0) {
    rt::Write(StdOut, Width(record.name, 12));
    rt::Bind(probe, rt::Concat(dir, record.name));
    rt::OpenRead(probe);
    // Taken directly after the open, before another channel operation can change it. A failed open
    // does not end the pass: stamp and attributes are still asked for and the line is still
    // written.
    const std::int16_t openResult = static_cast<std::int16_t>(rt::LastIoResult());
    const std::uint32_t stamp = GetFileStamp(probe);
    const StampParts parts = UnpackStamp(stamp);
    const std::uint16_t attr = GetFileAttr(probe);
    // Six dots for the six table entries; a read-only file with the archive bit becomes
    // \"R....A\". A seventh entry would need a longer text.
    rt::ShortString<6> attrText = "......";
    for (std::size_t i = 0; i < std::size(kAttributeLetters); ++i) {
      if ((attr & kAttributeLetters[i].bit) != 0) attrText[i] = kAttributeLetters[i].letter;
    }
    // The one channel is bound anew for each match, so a file that did open is closed before the
    // next pass.
    if (openResult == 0) rt::Close(probe);
    WriteLn(StdOut, "   ", Width(parts.year, 4), "-", Width(parts.month, 2), "-", Width(parts.day, 2), "  ",
            Width(parts.hour, 2), ":", Width(parts.min, 2), ":", Width(parts.sec, 2), Width(attrText, 10),
            "   err=", openResult);
    FindNext(record);
  }
}

}  // namespace

void FileFindTest() {
  crt::MoveCursor(1, 3);
  WriteLn(StdOut, "---FindFile test---");
  ShowFind("\\*.*", 0);
  ShowFind("*.exe", Archive | Hidden | ReadOnly);
}
