/*
 * Rewrites text so that a terminal shows it without acting on it, and puts it into the message for
 * a bad setting. Each pass of the loop takes one character or byte off the front. Bytes below 0x80
 * are settled by value alone; the rest go to DecodeUtf8, whose need for non-empty input the loop
 * condition meets.
 */
#include "platform/host/setting.h"

#include "platform/host/utf8.h"

namespace host {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kDelete = '\x7f';
constexpr char32_t kFirstAfterC1 = 0xa0;
constexpr std::string_view kHexDigits = "0123456789abcdef";

void AppendHexEscape(unsigned char byte, std::string& out) {
  constexpr unsigned kNibble = 4;
  constexpr unsigned kLowNibble = 0xf;
  out += "\\x";
  out += kHexDigits[byte >> kNibble];
  out += kHexDigits[byte & kLowNibble];
}

}  // namespace

std::string VisibleText(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const char first = text.front();
    if (first == kEscape) {
      out += "\\e";
    } else if (first == '\\') {
      // Doubled, so that a typed \e differs from a real ESC.
      out += "\\\\";
    } else if (static_cast<unsigned char>(first) < ' ' || first == kDelete) {
      AppendHexEscape(static_cast<unsigned char>(first), out);
    } else if (static_cast<unsigned char>(first) < kDelete) {
      out += first;
    } else {
      const Utf8Start start = DecodeUtf8(text);
      // U+0085 decodes well from C2 85 yet is a control, so it comes out as \xc2\x85.
      if (start.kind == Utf8Start::Kind::kCharacter && start.character >= kFirstAfterC1) {
        out += text.substr(0, start.length);
        text.remove_prefix(start.length);
        continue;
      }
      // A C1 character or a byte of no character: each of its bytes escaped.
      const std::size_t length = start.kind == Utf8Start::Kind::kCharacter ? start.length : 1;
      for (const char byte : text.substr(0, length)) AppendHexEscape(static_cast<unsigned char>(byte), out);
      text.remove_prefix(length);
      continue;
    }
    text.remove_prefix(1);
  }
  return out;
}

std::string SettingError(std::string_view name, std::string_view value, std::string_view expected) {
  return std::string(name) + "=" + VisibleText(value) + ": expected " + std::string(expected);
}

}  // namespace host
