#include "platform/host/terminfo.h"

#include <utility>

// Last: term.h defines macros named like the capabilities.
#include <term.h>

namespace host {
namespace {

constexpr int kSetuptermOk = 0;  // curses' OK, which term.h alone does not define

// Makes the entry the current terminfo terminal while a capability is read, then puts the
// previous one back.
class Current {
 public:
  explicit Current(TERMINAL* terminal) : previous_(set_curterm(terminal)) {}
  ~Current() { set_curterm(previous_); }
  Current(const Current&) = delete;
  Current& operator=(const Current&) = delete;

 private:
  TERMINAL* previous_;
};

}  // namespace

TerminfoEntry TerminfoEntry::Load(const char* termName) {
  if (termName == nullptr) return {};
  TERMINAL* const previous = cur_term;
  int status = 0;
  // No file descriptor: only the entry is wanted, not the terminal's modes or size.
  if (setupterm(termName, -1, &status) != kSetuptermOk) {
    set_curterm(previous);
    return {};
  }
  TERMINAL* const loaded = set_curterm(previous);
  return loaded != previous ? TerminfoEntry(loaded) : TerminfoEntry();
}

TerminfoEntry::TerminfoEntry(TerminfoEntry&& other) noexcept : terminal_(std::exchange(other.terminal_, nullptr)) {}

TerminfoEntry& TerminfoEntry::operator=(TerminfoEntry&& other) noexcept {
  if (this != &other) {
    if (terminal_ != nullptr) del_curterm(terminal_);
    terminal_ = std::exchange(other.terminal_, nullptr);
  }
  return *this;
}

TerminfoEntry::~TerminfoEntry() {
  if (terminal_ != nullptr) del_curterm(terminal_);
}

int TerminfoEntry::Number(const char* name) const {
  if (terminal_ == nullptr) return -1;
  const Current current(terminal_);
  const int value = tigetnum(name);
  return value >= 0 ? value : -1;
}

bool TerminfoEntry::Flag(const char* name) const {
  if (terminal_ == nullptr) return false;
  const Current current(terminal_);
  return tigetflag(name) > 0;
}

std::optional<std::string> TerminfoEntry::String(const char* name) const {
  if (terminal_ == nullptr) return std::nullopt;
  const Current current(terminal_);
  // tigetstr gives a null pointer for a capability that the entry lacks, and -1 cast to a
  // pointer for a name that is not a string capability.
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return std::nullopt;
  return std::string(value);
}

}  // namespace host
