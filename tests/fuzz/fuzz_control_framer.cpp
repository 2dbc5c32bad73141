// Arbitrary bytes through the framer in each of its settings: what it hands over stays within its
// bounds, every sequence ends in a byte that may end it, and CAN always brings it back to ground.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/host/control_framer.h"

namespace {

using host::ControlFramer;
using host::ControlKind;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "control framer: %s\n", what);
  std::abort();
}

void CheckSequence(const host::ControlSequence& sequence, std::size_t bodyLimit) {
  if (sequence.parameters.size() > ControlFramer::kMaxParameterBytes) Fail("more parameters kept than its bound");
  if (sequence.intermediates.size() > ControlFramer::kMaxIntermediates) Fail("more intermediates than its bound");
  if (sequence.body.size() > bodyLimit) Fail("more of a body kept than its user asked");
  const auto final = static_cast<unsigned char>(sequence.final);
  switch (sequence.kind) {
    case ControlKind::kEscape:
      if (final < 0x30 || final > 0x7E) Fail("an escape sequence ended by a byte that cannot end it");
      break;
    case ControlKind::kCsi:
    case ControlKind::kSs3:
      if (final < 0x40 || final > 0x7E) Fail("a control sequence ended by a byte that is no final");
      if (!sequence.body.empty()) Fail("a control sequence with a body");
      break;
    default:
      break;
  }
}

}  // namespace

// The first byte chooses the settings; the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t bodyLimit = (data[0] & 4) != 0 ? 256 : data[0] >> 4;
  ControlFramer framer(
      {.eightBitControls = (data[0] & 1) != 0, .bodyLimit = bodyLimit, .ss3Parameters = (data[0] & 2) != 0});
  for (std::size_t i = 1; i < size; ++i) {
    const ControlFramer::Step step = framer.Feed(data[i]);
    if (step == ControlFramer::Step::kSequence) CheckSequence(framer.sequence(), bodyLimit);
    if (step == ControlFramer::Step::kText && framer.place() != ControlFramer::Place::kGround) {
      Fail("text while a sequence is open");
    }
    if (framer.OpenParameters().size() > ControlFramer::kMaxParameterBytes) Fail("an open sequence past its bound");
  }
  framer.Feed(0x18);
  if (framer.place() != ControlFramer::Place::kGround) Fail("CAN left a sequence open");
  return 0;
}
