#pragma once
// Feeding literal byte strings to the key decoder, and printing what goes in and comes out.
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crt/keyboard/key_decoder.h"

namespace crt::keyboard {

inline void PrintTo(const Key& key, std::ostream* out) {
  if (key.extended) {
    *out << "0," << static_cast<int>(key.code);
  } else {
    *out << static_cast<int>(key.code);
  }
}

// The bytes with Esc as \e and other unprintable bytes in hex.
inline std::string Printable(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1B) {
      text += "\\e";
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    }
  }
  return text;
}

// The chunks fed byte by byte, with the Esc timeout passing between one chunk and the next.
// A trailing empty chunk therefore means "and then the time passed".
inline std::vector<Key> Decode(KeyDecoder& decoder, const std::vector<std::string_view>& chunks) {
  std::vector<Key> keys;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (i > 0) {
      const Decoded decoded = decoder.TimePassed();
      keys.insert(keys.end(), decoded.keys.begin(), decoded.keys.end());
    }
    for (const char c : chunks[i]) {
      const Decoded decoded = decoder.Feed(static_cast<std::uint8_t>(c));
      keys.insert(keys.end(), decoded.keys.begin(), decoded.keys.end());
    }
  }
  return keys;
}

// A terminal's name as a test name: letters, digits and underscores only.
inline std::string TestNameOf(std::string_view term) {
  std::string name(term);
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

inline std::string Printable(const std::vector<std::string_view>& chunks) {
  std::string text;
  for (std::size_t i = 0; i < chunks.size(); ++i) text += (i > 0 ? " <time passes> " : "") + Printable(chunks[i]);
  return text;
}

}  // namespace crt::keyboard
