#pragma once
// Texts of the old system: a length byte and at most N characters. Assigning a longer text keeps
// its first N characters, which is how a narrower string variable cuts what it receives.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rt {

template <std::size_t N>
class ShortString {
  static_assert(N >= 1 && N <= 255, "a text holds 1 to 255 characters");

 public:
  constexpr ShortString() = default;
  constexpr ShortString(std::string_view text) { assign(text); }                    // NOLINT: texts convert freely
  constexpr ShortString(const char* text) : ShortString(std::string_view(text)) {}  // NOLINT
  template <std::size_t M>
  constexpr ShortString(const ShortString<M>& other) : ShortString(other.view()) {}  // NOLINT

  constexpr void assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(std::min(text.size(), N));
    std::copy_n(text.data(), length_, chars_.data());
  }
  constexpr ShortString& operator+=(std::string_view text) {
    const std::size_t room = N - length_;
    const std::size_t count = std::min(text.size(), room);
    std::copy_n(text.data(), count, chars_.data() + length_);
    length_ = static_cast<std::uint8_t>(length_ + count);
    return *this;
  }
  constexpr ShortString& operator+=(char c) { return *this += std::string_view(&c, 1); }

  constexpr std::string_view view() const { return {chars_.data(), length_}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT
  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  constexpr char operator[](std::size_t i) const { return chars_[i]; }
  constexpr char& operator[](std::size_t i) { return chars_[i]; }
  static constexpr std::size_t capacity() { return N; }

  friend constexpr bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }

 private:
  // Length first, then the characters: the old system's layout, which records rely on.
  std::uint8_t length_ = 0;
  std::array<char, N> chars_{};
};

using String = ShortString<255>;

// Joins texts into a String, cut at 255 characters as the old system's concatenation is.
template <class... Texts>
constexpr String Concat(const Texts&... texts) {
  String result;
  ((result += std::string_view(texts)), ...);
  return result;
}

}  // namespace rt
