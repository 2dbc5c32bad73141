/*
 * Splits the bytes that precede a final byte: parameter bytes up to the first byte of another
 * class, the remainder as intermediates, then fields and their sub-fields. Sub-fields go into one
 * flat list while a second list records where each field starts, and both lookups depend on that
 * pair staying in step. No input is rejected; odd text becomes a missing or malformed number.
 */
#include "platform/host/control_sequence.h"

#include <algorithm>
#include <charconv>

namespace host {
namespace {

constexpr char kFieldSeparator = ';';
constexpr char kSubFieldSeparator = ':';
constexpr std::string_view kMarkers = "<=>?";

ControlNumber NumberOf(std::string_view text) {
  if (text.empty()) return {};
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The conversion stops at a non-digit without an error, so "4<2" would pass as 4 if the end were
  // not compared too.
  if (error != std::errc() || end != text.data() + text.size()) return {ControlNumber::Kind::kMalformed, 0};
  return {ControlNumber::Kind::kNumber, value};
}

}  // namespace

ControlParameters ControlParameters::Read(std::string_view bytes) {
  ControlParameters read;
  const auto parameterEnd =
      static_cast<std::size_t>(std::find_if_not(bytes.begin(), bytes.end(), IsParameterByte) - bytes.begin());
  std::string_view parameters = bytes.substr(0, parameterEnd);
  read.intermediates_ = bytes.substr(parameterEnd);
  if (!parameters.empty() && kMarkers.find(parameters.front()) != std::string_view::npos) {
    read.marker_ = parameters.front();
    parameters.remove_prefix(1);
  }
  if (parameters.empty()) return read;
  for (;;) {
    const std::size_t fieldEnd = parameters.find(kFieldSeparator);
    std::string_view field = parameters.substr(0, fieldEnd);
    // Recorded before the field's numbers are added; even an empty field adds one, so each start
    // is a valid index. "4:3;1" gives numbers 4, 3, 1 and starts 0, 2.
    read.fieldStarts_.push_back(read.numbers_.size());
    for (;;) {
      const std::size_t subFieldEnd = field.find(kSubFieldSeparator);
      read.numbers_.push_back(NumberOf(field.substr(0, subFieldEnd)));
      if (subFieldEnd == std::string_view::npos) break;
      field.remove_prefix(subFieldEnd + 1);
    }
    if (fieldEnd == std::string_view::npos) return read;
    parameters.remove_prefix(fieldEnd + 1);
  }
}

ControlNumber ControlParameters::Field(std::size_t index) const {
  return index < fieldStarts_.size() ? numbers_[fieldStarts_[index]] : ControlNumber{};
}

std::span<const ControlNumber> ControlParameters::SubFields(std::size_t index) const {
  if (index >= fieldStarts_.size()) return {};
  const std::size_t end = index + 1 < fieldStarts_.size() ? fieldStarts_[index + 1] : numbers_.size();
  return std::span<const ControlNumber>(numbers_).subspan(fieldStarts_[index], end - fieldStarts_[index]);
}

}  // namespace host
