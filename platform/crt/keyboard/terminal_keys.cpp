#include "platform/crt/keyboard/terminal_keys.h"

#include <string>

#include "platform/crt/keyboard/key_sequences.h"

// Last: term.h defines macros named like the capabilities.
#include <term.h>

namespace crt::keyboard {

namespace {

struct Capability {
  const char* name;
  NamedKey key;
};

constexpr Capability kPlainCapabilities[] = {
    {"kcuu1", NamedKey::kUp},   {"kcud1", NamedKey::kDown},   {"kcub1", NamedKey::kLeft},
    {"kcuf1", NamedKey::kRight}, {"khome", NamedKey::kHome},  {"kend", NamedKey::kEnd},
    {"kpp", NamedKey::kPageUp}, {"knp", NamedKey::kPageDown}, {"kich1", NamedKey::kInsert},
    {"kdch1", NamedKey::kDelete},
};

constexpr int kFunctionKeys = 12;
// xterm's numbering of the shifted function keys: kf13 to kf24 are Shift-F1 to Shift-F12.
constexpr int kFirstShiftedFunctionKey = 13;

// The modified cursor and editing keys (ncurses' extended capabilities): the stem alone is Shift,
// the stem and a digit the key with xterm's modifier parameter (kLFT5 is Ctrl-Left).
constexpr Capability kModifiedStems[] = {
    {"kUP", NamedKey::kUp},     {"kDN", NamedKey::kDown},   {"kLFT", NamedKey::kLeft},
    {"kRIT", NamedKey::kRight}, {"kHOM", NamedKey::kHome},  {"kEND", NamedKey::kEnd},
    {"kPRV", NamedKey::kPageUp}, {"kNXT", NamedKey::kPageDown}, {"kIC", NamedKey::kInsert},
    {"kDC", NamedKey::kDelete},
};
constexpr int kFirstModifierParameter = 3;
constexpr int kLastModifierParameter = 7;

constexpr int kSetuptermOk = 0;  // curses' OK, which term.h alone does not define

NamedKey FunctionKey(int number) { return static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + number - 1); }

// Adds the capability's string, if the entry has one that can be a key sequence.
void Add(std::vector<KeyString>& strings, const std::string& name, KeyPress press) {
  const char* value = tigetstr(name.c_str());
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;  // absent, or not a string
  const std::string bytes(value);
  if (bytes.size() < 2 || bytes.size() > kMaxSequence || bytes[0] != kEsc) return;
  strings.push_back({bytes, KeyFor(press.key, press.modifiers)});
}

TerminalKeys ReadCurrentEntry() {
  TerminalKeys keys;
  for (const Capability& capability : kPlainCapabilities) Add(keys.plain, capability.name, {capability.key, 0});
  Add(keys.plain, "kcbt", {NamedKey::kTab, kShift});  // back tab
  for (int number = 1; number <= kFunctionKeys; ++number) {
    Add(keys.plain, "kf" + std::to_string(number), {FunctionKey(number), 0});
    Add(keys.modified, "kf" + std::to_string(kFirstShiftedFunctionKey + number - 1), {FunctionKey(number), kShift});
  }
  for (const Capability& stem : kModifiedStems) {
    Add(keys.modified, stem.name, {stem.key, kShift});
    for (int parameter = kFirstModifierParameter; parameter <= kLastModifierParameter; ++parameter) {
      Add(keys.modified, stem.name + std::to_string(parameter), {stem.key, static_cast<Modifiers>(parameter - 1)});
    }
  }
  return keys;
}

}  // namespace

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

TerminalKeys LoadTerminalKeys(const char* termName) {
  if (termName == nullptr) return {};
  TERMINAL* const previous = cur_term;
  int error = 0;
  // No file descriptor: only the entry is wanted, not the terminal's modes or size.
  if (setupterm(termName, -1, &error) != kSetuptermOk) {
    set_curterm(previous);
    return {};
  }
  TerminalKeys keys = ReadCurrentEntry();
  TERMINAL* const loaded = set_curterm(previous);
  if (loaded != previous) del_curterm(loaded);
  return keys;
}

}  // namespace crt::keyboard
