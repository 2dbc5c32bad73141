#pragma once
// The one reader of a control sequence's parameters (ECMA-48 5.4): a private marker, fields split
// by ';', each field's sub-fields split by ':', and the intermediate bytes before the final byte.
// A field or sub-field that is left out is kept as missing, so that each reader chooses its own
// default for it; one that is not a decimal number, or too large for 32 bits, is kept as
// malformed.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// One field or sub-field.
struct ControlNumber {
  enum class Kind { kMissing, kNumber, kMalformed };
  Kind kind = Kind::kMissing;
  unsigned value = 0;  // of kNumber

  // The number, or the default where it is missing or malformed.
  unsigned Or(unsigned byDefault) const { return kind == Kind::kNumber ? value : byDefault; }
};

class ControlParameters {
 public:
  // The bytes between the sequence's introducer (CSI, SS3) and its final byte: parameter bytes
  // (0x30 to 0x3F), then intermediate bytes. Empty parameters have no field; otherwise there is
  // one field more than there are ';'.
  static ControlParameters Read(std::string_view bytes);

  // '<', '=', '>' or '?' where one opens the parameters, else 0.
  char marker() const { return marker_; }
  std::size_t FieldCount() const { return fieldStarts_.size(); }
  // The field's first sub-field: the field itself where it has no ':'. Missing beyond the last.
  ControlNumber Field(std::size_t index) const;
  // The field's value, or the default where it is missing or malformed (or beyond the last).
  unsigned FieldOr(std::size_t index, unsigned byDefault) const { return Field(index).Or(byDefault); }
  std::span<const ControlNumber> SubFields(std::size_t index) const;
  // The bytes after the parameters: intermediate bytes in a well-formed sequence.
  std::string_view intermediates() const { return intermediates_; }

 private:
  char marker_ = 0;
  std::vector<ControlNumber> numbers_;    // every sub-field, in order
  std::vector<std::size_t> fieldStarts_;  // where each field's sub-fields begin in numbers_
  std::string intermediates_;             // a copy: a reading may outlive its bytes
};

// The byte classes of a control sequence (ECMA-48 5.4).
inline bool IsParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
inline bool IsIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
inline bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace host
