/*
 * Turns a key name into the bytes a terminal program would read for it. KeyBytes strips the
 * modifier prefixes into a Modifiers value, then looks the rest up in the table of named keys;
 * what is not there must be Space or a single character. Modified encodes table keys and Character
 * the others, and both receive the full original name so that an error can quote it.
 */
#include "harness/keys.h"

#include <array>
#include <stdexcept>

namespace harness {
namespace {

constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kCsi = "\x1b[";

// How a key's sequence carries xterm's modifier parameter (1 + Shift 1 + Alt 2 + Ctrl 4).
enum class Form {
  kSs3Final,  // SS3 final; modified: CSI 1 ; m final
  kCsiFinal,  // CSI final; modified: CSI 1 ; m final
  kCsiTilde,  // CSI n ~;   modified: CSI n ; m ~
  kPlain,     // the bytes themselves; Alt- puts Esc before them
};

struct NamedKey {
  std::string_view name;
  Form form;
  std::string_view code;  // the final byte, the number before "~", or the plain bytes
};

constexpr std::array<NamedKey, 26> kNamedKeys = {{
    {"F1", Form::kSs3Final, "P"},   {"F2", Form::kSs3Final, "Q"},        {"F3", Form::kSs3Final, "R"},
    {"F4", Form::kSs3Final, "S"},   {"F5", Form::kCsiTilde, "15"},       {"F6", Form::kCsiTilde, "17"},
    {"F7", Form::kCsiTilde, "18"},  {"F8", Form::kCsiTilde, "19"},       {"F9", Form::kCsiTilde, "20"},
    {"F10", Form::kCsiTilde, "21"}, {"F11", Form::kCsiTilde, "23"},      {"F12", Form::kCsiTilde, "24"},
    {"Up", Form::kCsiFinal, "A"},   {"Down", Form::kCsiFinal, "B"},      {"Right", Form::kCsiFinal, "C"},
    {"Left", Form::kCsiFinal, "D"}, {"Home", Form::kCsiFinal, "H"},      {"End", Form::kCsiFinal, "F"},
    {"Ins", Form::kCsiTilde, "2"},  {"Del", Form::kCsiTilde, "3"},       {"PgUp", Form::kCsiTilde, "5"},
    {"PgDn", Form::kCsiTilde, "6"}, {"Esc", Form::kPlain, "\x1b"},       {"Enter", Form::kPlain, "\r"},
    {"Tab", Form::kPlain, "\t"},    {"Backspace", Form::kPlain, "\x7f"},
}};

// Besides letters, these characters have control codes: 0x40 and 0x5B to 0x5F, which become 0 and
// 27 to 31.
constexpr std::string_view kCtrlPunctuation = "@[\\]^_";

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  int Parameter() const { return 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0); }
  bool Any() const { return shift || ctrl || alt; }
};

[[noreturn]] void Reject(std::string_view name) {
  throw std::invalid_argument("unknown key name \"" + std::string(name) + "\"");
}

// An unmodified key has no parameter at all; F1 is SS3 P, but Shift-F1 changes to CSI 1;2P.
std::string Modified(const NamedKey& key, const Modifiers& mods, std::string_view name) {
  const std::string parameter = std::to_string(mods.Parameter());
  switch (key.form) {
    case Form::kSs3Final:
      if (!mods.Any()) return std::string("\x1bO").append(key.code);
      return std::string(kCsi).append("1;").append(parameter).append(key.code);
    case Form::kCsiFinal:
      if (!mods.Any()) return std::string(kCsi).append(key.code);
      return std::string(kCsi).append("1;").append(parameter).append(key.code);
    case Form::kCsiTilde:
      if (!mods.Any()) return std::string(kCsi).append(key.code).append("~");
      return std::string(kCsi).append(key.code).append(";").append(parameter).append("~");
    case Form::kPlain:
      // Must come before the next check, which would reject Shift.
      if (key.name == "Tab" && mods.shift && !mods.ctrl && !mods.alt) return "\x1b[Z";
      if (mods.shift || mods.ctrl) Reject(name);
      return mods.alt ? std::string(kEsc).append(key.code) : std::string(key.code);
  }
  // Each form above returns or throws, so this is reached only with a value outside the enum.
  Reject(name);
}

// A single character, UTF-8 encoded: itself, its control code, or Esc before it.
std::string Character(std::string_view ch, const Modifiers& mods, std::string_view name) {
  if (mods.shift) Reject(name);
  std::string bytes(ch);
  if (mods.ctrl) {
    // A multi-byte character becomes NUL here and is rejected below.
    const char c = ch.size() == 1 ? ch[0] : '\0';
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (c == '\0' || kCtrlPunctuation.find(c) == std::string_view::npos)) Reject(name);
    // Keeping the low five bits makes case irrelevant: C (0x43) and c (0x63) both give 3.
    bytes = std::string(1, static_cast<char>(c & 0x1F));
  }
  return mods.alt ? std::string(kEsc).append(bytes) : bytes;
}

// The first byte decides the expected length: é starts with C3, below E0, so the text must be two
// bytes long.
bool IsOneCharacter(std::string_view text) {
  if (text.empty()) return false;
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return text.size() == length;
}

}  // namespace

std::string KeyBytes(std::string_view name) {
  Modifiers mods;
  std::string_view rest = name;
  // Passes repeat until one strips nothing, which allows any order: "Alt-Ctrl-B" loses Alt- in the
  // first pass and Ctrl- in the second.
  for (bool found = true; found;) {
    found = false;
    for (auto [prefix, flag] :
         {std::pair{std::string_view("Shift-"), &mods.shift}, std::pair{std::string_view("Ctrl-"), &mods.ctrl},
          std::pair{std::string_view("Alt-"), &mods.alt}}) {
      // Something must remain after the prefix, and a modifier already set is not stripped again,
      // so "Shift-" and "Ctrl-Ctrl-A" end in Reject.
      if (rest.size() > prefix.size() && rest.starts_with(prefix) && !*flag) {
        *flag = true;
        rest.remove_prefix(prefix.size());
        found = true;
      }
    }
  }
  for (const NamedKey& key : kNamedKeys) {
    if (key.name == rest) return Modified(key, mods, name);
  }
  if (rest == "Space") return Character(" ", mods, name);
  if (IsOneCharacter(rest)) return Character(rest, mods, name);
  Reject(name);
}

}  // namespace harness
