// The framer on literal bytes: where each sequence and string ends, what it keeps of them, what
// cancels them, and the bounds that keep any input small.
#include "platform/host/control_framer.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

using namespace std::literals;

constexpr const char* kKindNames[] = {"ESC", "CSI", "SS3", "DCS", "OSC", "SOS", "PM", "APC"};

// What the framer made of the bytes: text as it came, C0 and C1 controls as ^ and their hex code,
// dropped bytes as '.', and each sequence in braces: its kind, parameters, intermediates, final
// and body, '+' where some of it was not kept.
std::string Framed(std::string_view bytes, ControlFramer::Options options = {}) {
  ControlFramer framer(options);
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    switch (framer.Feed(byte)) {
      case ControlFramer::Step::kText:
        shown += c;
        break;
      case ControlFramer::Step::kControl:
        shown.append("^").append(std::to_string(byte));
        break;
      case ControlFramer::Step::kDropped:
        shown += '.';
        break;
      case ControlFramer::Step::kOpen:
        break;
      case ControlFramer::Step::kSequence: {
        const ControlSequence& s = framer.sequence();
        shown.append("{").append(kKindNames[static_cast<int>(s.kind)]).append(" ").append(s.parameters);
        shown.append(" ").append(s.intermediates);
        if (s.final != 0) shown += s.final;
        shown.append(" ").append(s.body).append(s.truncated ? "+}" : "}");
        break;
      }
    }
  }
  if (framer.place() != ControlFramer::Place::kGround) shown += "...";
  return shown;
}

struct Row {
  std::string_view input;
  std::string_view framed;
};

void ExpectRows(std::initializer_list<Row> rows, ControlFramer::Options options) {
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::string(row.input)));
    EXPECT_EQ(Framed(row.input, options), row.framed);
  }
}

TEST(ControlFramer, FramesEachKindToItsEnd) {
  // clang-format off
  ExpectRows({
      {"a\x1b[1;2Hb", "a{CSI 1;2 H }b"},
      {"\x1b[?2026;2$y", "{CSI ?2026;2 $y }"},
      {"\x1b[48:2::1:2:3m", "{CSI 48:2::1:2:3 m }"},
      {"\x1b" "7\x1b" "8\x1b(B", "{ESC  7 }{ESC  8 }{ESC  (B }"},
      {"\x1bP>|XTerm(1)\x1b\\z", "{DCS > | XTerm(1)}.z"},
      {"\x1bP1$r48m\x1b\\", "{DCS 1 $r 48m}."},
      {"\x1b]0;title\x07x", "{OSC   0;title}x"},
      {"\x1b]0;t\x1b\\", "{OSC   0;t}."},
      {"\x1b_Gi=1\x1b\\\x1b^pm\x1b\\\x1bXsos\x1b\\", "{APC   Gi=1}.{PM   pm}.{SOS   sos}."},
      // Esc ends a string as ST would and opens what follows
      {"\x1b]0;t\x1b[A", "{OSC   0;t}{CSI  A }"},
      // NUL, C1 bytes and invalid UTF-8 inside a body do not end it
      {"\x1bP1$r\0\x9c\xff$\x1b\\"sv, "{DCS 1 $r \0\x9c\xff$}."sv},
      // C0 controls inside a sequence are carried out where they come; DEL is ignored
      {"\x1b[1\n2\x7fH", "^10.{CSI 12 H }"},
      // CAN and SUB cancel a sequence or a string
      {"\x1b[1\x18" "a\x1b]x\x1a" "b\x1bP\x18" "c", ".a.b.c"},
      // a marker after the first byte, or a parameter after an intermediate: no sequence
      {"\x1b[1?2h\x1b[ 1hx", "..x"},
      // unfinished
      {"\x1b[1;2", "..."}, {"\x1bP1$", "..."}, {"\x1b]0", "..."}, {"\x1b", "..."},
      // without the option, SS3 and C1 bytes are what they are in UTF-8
      {"\x1bOP", "{ESC  O }P"}, {"\x9b" "1m", "\x9b" "1m"},
  }, {.bodyLimit = 64});
  // clang-format on
}

TEST(ControlFramer, EightBitControlsAndSs3WithParametersWhereTheReaderAsks) {
  // clang-format off
  ExpectRows({
      {"\x9b" "1;5A", "{CSI 1;5 A }"},
      {"\x90" "1$rm\x9c", "{DCS 1 $r m}"},
      {"\x9dx\x07", "{OSC   x}"},
      {"\x85", "^133"},                              // NEL opens nothing
      {"\xe2\x94\x80\xc2\x9b", "\xe2\x94\x80\xc2\x9b"},  // inside UTF-8 characters: text
      {"\x1bO5P\x1bOA", "{SS3 5 P }{SS3  A }"},
  }, {.eightBitControls = true, .bodyLimit = 8, .ss3Parameters = true});
  // clang-format on
}

TEST(ControlFramer, KeepsNoMoreThanItsBoundsWhateverComes) {
  ControlFramer framer({.bodyLimit = 4});
  const std::string huge = "\x1b[" + std::string(1'000'000, '1') + ";" + "m";
  for (const char c : huge) framer.Feed(static_cast<std::uint8_t>(c));
  EXPECT_EQ(framer.sequence().parameters.size(), ControlFramer::kMaxParameterBytes);
  EXPECT_TRUE(framer.sequence().truncated);

  const std::string body = "\x1b]" + std::string(1'000'000, 'x') + "\x07";
  for (const char c : body) framer.Feed(static_cast<std::uint8_t>(c));
  EXPECT_EQ(framer.sequence().body, "xxxx");
  EXPECT_TRUE(framer.sequence().truncated);
  EXPECT_EQ(framer.place(), ControlFramer::Place::kGround);
}

}  // namespace
}  // namespace host
