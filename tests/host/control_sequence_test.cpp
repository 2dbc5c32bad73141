// The control-sequence reader: fields, sub-fields, a private marker, intermediates, and fields
// left out or malformed, each kept apart so that every reader of sequences picks its default.
#include "platform/host/control_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

using Kind = ControlNumber::Kind;

// A number written as the test expects it: "-" missing, "?" malformed, else its value.
std::string Shown(const ControlNumber& number) {
  switch (number.kind) {
    case Kind::kMissing:
      return "-";
    case Kind::kMalformed:
      return "?";
    case Kind::kNumber:
      return std::to_string(number.value);
  }
  return {};
}

// Fields joined by ';', sub-fields by ':', as they were read.
std::string Shown(const ControlParameters& read) {
  std::string shown;
  for (std::size_t field = 0; field < read.FieldCount(); ++field) {
    if (field > 0) shown += ';';
    bool first = true;
    for (const ControlNumber& sub : read.SubFields(field)) {
      if (!first) shown += ':';
      shown += Shown(sub);
      first = false;
    }
  }
  return shown;
}

TEST(ControlParameters, ReadsFieldsSubFieldsMarkerAndIntermediates) {
  struct Row {
    std::string_view bytes;
    char marker;
    std::string_view fields;
    std::string_view intermediates;
  };
  const Row rows[] = {
      {"", 0, "", ""},  // no field at all
      {"5", 0, "5", ""},
      {"1;5", 0, "1;5", ""},
      {";5", 0, "-;5", ""},  // the first left out
      {";", 0, "-;-", ""},   // two fields, both left out
      {"27;5;9", 0, "27;5;9", ""},
      {"97:65;2", 0, "97:65;2", ""},           // kitty's shifted key as a sub-field
      {"48:2::1:2:3", 0, "48:2:-:1:2:3", ""},  // a colour space left out
      {"?2026;2$", '?', "2026;2", "$"},        // DECRPM
      {">41;379;0", '>', "41;379;0", ""},
      {"?", '?', "", ""},
      {"2 ", 0, "2", " "},  // DECSCUSR's intermediate
      {"5?", 0, "?", ""},   // a marker inside is no number
      {"1=2;3", 0, "?;3", ""},
      {"4294967295", 0, "4294967295", ""},
      {"4294967296", 0, "?", ""},  // beyond 32 bits
      {"$5", 0, "", "$5"},         // parameters end at the first other byte
  };
  for (const Row& row : rows) {
    const ControlParameters read = ControlParameters::Read(row.bytes);
    EXPECT_EQ(read.marker(), row.marker) << row.bytes;
    EXPECT_EQ(Shown(read), row.fields) << row.bytes;
    EXPECT_EQ(read.intermediates(), row.intermediates) << row.bytes;
  }
}

TEST(ControlParameters, OutlivesTheBytesItWasReadFrom) {
  const ControlParameters read = ControlParameters::Read(std::string("?2026;2$"));
  EXPECT_EQ(read.intermediates(), "$");
  EXPECT_EQ(read.FieldOr(0, 0), 2026u);
}

TEST(ControlParameters, DefaultsStandForWhatIsMissingOrMalformed) {
  const ControlParameters read = ControlParameters::Read(";7;=;8:9");
  ASSERT_EQ(read.FieldCount(), 4u);
  EXPECT_EQ(read.FieldOr(0, 1), 1u);  // left out
  EXPECT_EQ(read.FieldOr(1, 1), 7u);
  EXPECT_EQ(read.FieldOr(2, 1), 1u);  // malformed
  EXPECT_EQ(read.FieldOr(3, 1), 8u);  // the first sub-field
  EXPECT_EQ(read.FieldOr(4, 1), 1u);  // beyond the last
  EXPECT_EQ(read.Field(4).kind, Kind::kMissing);
  EXPECT_TRUE(read.SubFields(4).empty());
}

}  // namespace
}  // namespace host
