#pragma once
// Names with a number each, found by their text: open addressing over small slots, the names'
// characters kept end to end, so that the old-system names of a directory of 100,000 files cost
// a few allocations in all instead of one per name.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dos::files {

class NameTable {
 public:
  // Room for this many names of this many characters in all before the table grows.
  void Reserve(std::size_t names, std::size_t characters);

  // The number stored under the name, null when the name is not in the table.
  const std::uint32_t* Find(std::string_view name) const;
  // The number stored under the name and true when it was not there before, in which case it is
  // stored with `value`. The reference holds until the next insertion.
  std::pair<std::uint32_t&, bool> Insert(std::string_view name, std::uint32_t value);
  // Starts fetching the slot that a lookup or insertion of the name looks at first, so that the
  // processor need not wait for it then.
  void Prefetch(std::string_view name) const;
  // The slots that every lookup and insertion so far has looked at: what the table costs, which
  // grows with the names alone while their hashes spread and their callers try few names each.
  std::uint64_t Probes() const { return probes_; }

 private:
  struct Name {
    std::uint32_t offset;  // of its characters in text_
    std::uint32_t length;
    std::uint32_t value;
  };
  // Eight bytes, so that a probe touches little memory: part of the name's hash, compared before
  // its characters, and the place of the name in names_ plus 1 (0 for a free slot).
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t name = 0;
  };

  std::string_view TextOf(const Name& name) const { return std::string_view(text_).substr(name.offset, name.length); }
  // The slot that holds the name, or the free one where it would go.
  std::size_t SlotOf(std::string_view name, std::uint32_t hash) const;
  void Grow(std::size_t slots);

  std::vector<Slot> slots_;  // a power of two of them, never more than half used
  std::vector<Name> names_;
  std::string text_;
  mutable std::uint64_t probes_ = 0;
};

}  // namespace dos::files
