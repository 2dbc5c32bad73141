#include "platform/crt/keyboard/terminal_keys.h"

#include <string>
#include <utility>

#include "platform/crt/keyboard/key_sequences.h"

namespace crt::keyboard {

namespace {

struct Capability {
  const char* name;
  NamedKey key;
};

// clang-format off
constexpr Capability kPlainCapabilities[] = {
    {"kcuu1", NamedKey::kUp},   {"kcud1", NamedKey::kDown},   {"kcub1", NamedKey::kLeft},
    {"kcuf1", NamedKey::kRight}, {"khome", NamedKey::kHome},  {"kend", NamedKey::kEnd},
    {"kpp", NamedKey::kPageUp}, {"knp", NamedKey::kPageDown}, {"kich1", NamedKey::kInsert},
    {"kdch1", NamedKey::kDelete},
};
// clang-format on

constexpr int kFunctionKeys = 12;
// xterm's numbering of the shifted function keys: kf13 to kf24 are Shift-F1 to Shift-F12.
constexpr int kFirstShiftedFunctionKey = 13;

// The modified cursor and editing keys (ncurses' extended capabilities): the stem alone is Shift,
// the stem and a digit the key with xterm's modifier parameter (kLFT5 is Ctrl-Left).
// clang-format off
constexpr Capability kModifiedStems[] = {
    {"kUP", NamedKey::kUp},     {"kDN", NamedKey::kDown},   {"kLFT", NamedKey::kLeft},
    {"kRIT", NamedKey::kRight}, {"kHOM", NamedKey::kHome},  {"kEND", NamedKey::kEnd},
    {"kPRV", NamedKey::kPageUp}, {"kNXT", NamedKey::kPageDown}, {"kIC", NamedKey::kInsert},
    {"kDC", NamedKey::kDelete},
};
// clang-format on
constexpr std::string_view kAltTab = "\x1b\t";
constexpr int kFirstModifierParameter = 3;
constexpr int kLastModifierParameter = 7;

NamedKey FunctionKey(int number) { return static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + number - 1); }

// Adds the capability's string, if the entry has one that can be a key sequence.
void Add(const host::TerminfoEntry& entry, std::vector<KeyString>& strings, const std::string& name, KeyPress press) {
  const std::optional<std::string> bytes = entry.String(name.c_str());
  if (!bytes || bytes->size() < 2 || bytes->size() > kMaxSequence || (*bytes)[0] != kEsc) return;
  strings.push_back({*bytes, KeyFor(press.key, press.modifiers)});
}

}  // namespace

TerminalKeys TerminalKeysOf(const host::TerminfoEntry& entry) {
  TerminalKeys keys;
  const auto add = [&entry](std::vector<KeyString>& strings, const std::string& name, KeyPress press) {
    Add(entry, strings, name, press);
  };
  for (const Capability& capability : kPlainCapabilities) add(keys.plain, capability.name, {capability.key, 0});
  // Back tab, but not as Esc Tab, which the entries of the Linux console (and those made from them)
  // give: the console sends that for Alt-Tab, and a plain Tab for Shift-Tab under the kernel's
  // default keymap.
  if (entry.String("kcbt") != kAltTab) add(keys.plain, "kcbt", {NamedKey::kTab, kShift});
  for (int number = 1; number <= kFunctionKeys; ++number) {
    add(keys.plain, "kf" + std::to_string(number), {FunctionKey(number), 0});
    add(keys.modified, "kf" + std::to_string(kFirstShiftedFunctionKey + number - 1), {FunctionKey(number), kShift});
  }
  for (const Capability& stem : kModifiedStems) {
    add(keys.modified, stem.name, {stem.key, kShift});
    for (int parameter = kFirstModifierParameter; parameter <= kLastModifierParameter; ++parameter) {
      add(keys.modified, stem.name + std::to_string(parameter), {stem.key, static_cast<Modifiers>(parameter - 1)});
    }
  }
  return keys;
}

void AddCtrlCursorKeysAsCsi(TerminalKeys& keys) {
  constexpr std::pair<char, NamedKey> kCursorKeys[] = {
      {'A', NamedKey::kUp}, {'B', NamedKey::kDown}, {'C', NamedKey::kRight}, {'D', NamedKey::kLeft}};
  for (const auto& [final, key] : kCursorKeys) keys.plain.push_back({std::string("\x1b[") + final, KeyFor(key, kCtrl)});
}

KeyStringMatch FindKeyString(const std::vector<KeyString>& strings, std::string_view bytes) {
  KeyStringMatch match;
  for (const KeyString& entry : strings) {
    const std::string_view candidate = entry.bytes;
    if (candidate == bytes) {
      if (!match.exact) match.exact = entry.key;
    } else if (candidate.starts_with(bytes)) {
      match.longer = true;
    }
  }
  return match;
}

}  // namespace crt::keyboard
