#pragma once
// Write statements: Write(channel, items...) and WriteLn(channel, items...) are one statement
// each. Every item is a text, a character (char), an integer (any other integral type, written as
// a 32-bit signed decimal number) or a truth value (bool), optionally in a field: Width(item, w).
// The arguments are all evaluated before the statement starts, so nothing computed for it can see
// its own output.
#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/runtime/text_channel.h"

namespace rt {

template <class T>
struct Field {
  T value;
  int width;
};

template <class T>
constexpr Field<T> Width(T value, int width) {
  return {value, width};
}

// The character with the given code: Chr(196) is code page 437's horizontal line.
constexpr char Chr(std::uint8_t code) { return static_cast<char>(code); }

namespace detail {

// Each writes one item right-aligned in its field; a width of 0 or less writes it whole.
void PutTextItem(TextChannel& channel, std::string_view text, int width);
void PutCharItem(TextChannel& channel, char c, int width);
void PutIntegerItem(TextChannel& channel, std::int32_t value, int width);
void PutTruthItem(TextChannel& channel, bool value, int width);

template <class T>
void PutItem(TextChannel& channel, const T& item, int width) {
  if constexpr (std::is_same_v<T, bool>) {
    PutTruthItem(channel, item, width);
  } else if constexpr (std::is_same_v<T, char>) {
    PutCharItem(channel, item, width);
  } else if constexpr (std::is_integral_v<T>) {
    PutIntegerItem(channel, static_cast<std::int32_t>(item), width);
  } else {
    PutTextItem(channel, std::string_view(item), width);
  }
}

template <class T>
void PutItem(TextChannel& channel, const Field<T>& field, int /*width*/) {
  PutItem(channel, field.value, field.width);
}

}  // namespace detail

template <class... Items>
void Write(TextChannel& channel, const Items&... items) {
  (detail::PutItem(channel, items, 0), ...);
  EndStatement(channel);
}

// The same, closed by a line end: carriage return and line feed.
template <class... Items>
void WriteLn(TextChannel& channel, const Items&... items) {
  (detail::PutItem(channel, items, 0), ...);
  PutText(channel, "\r\n");
  EndStatement(channel);
}

}  // namespace rt
