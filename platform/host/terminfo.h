#pragma once
// A terminal type's terminfo entry, loaded once and asked for its capabilities by name: the
// console's colours and controls and the keyboard's key strings come from the one entry.
#include <optional>
#include <string>

// terminfo's own type, so that its header, which defines a macro for every capability name,
// stays out of every file that includes this one.
struct term;

namespace host {

class TerminfoEntry {
 public:
  TerminfoEntry() = default;  // no entry: every capability absent
  // The entry of the named terminal type; no entry when the name is null or the entry cannot be
  // read. The process's current terminfo terminal, if any, is left as it was.
  static TerminfoEntry Load(const char* termName);

  TerminfoEntry(TerminfoEntry&& other) noexcept;
  TerminfoEntry& operator=(TerminfoEntry&& other) noexcept;
  TerminfoEntry(const TerminfoEntry&) = delete;
  TerminfoEntry& operator=(const TerminfoEntry&) = delete;
  ~TerminfoEntry();

  bool found() const { return terminal_ != nullptr; }
  // A number capability, -1 when absent; a flag, false when absent; a string capability, nothing
  // when absent or when the name is of another kind.
  int Number(const char* name) const;
  bool Flag(const char* name) const;
  std::optional<std::string> String(const char* name) const;

 private:
  explicit TerminfoEntry(term* terminal) : terminal_(terminal) {}
  term* terminal_ = nullptr;
};

}  // namespace host
