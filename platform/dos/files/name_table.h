#pragma once
// Names with a number each, found by their text: open addressing in one array of slots over the
// names' characters kept end to end, so that the old-system names of a directory of 100,000
// files cost a few allocations in all instead of one per name.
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

 private:
  struct Slot {
    std::size_t hash = 0;      // of the name, compared before its characters
    std::uint32_t offset = 0;  // of the name in text_
    std::uint32_t length = 0;
    std::uint32_t value = 0;
    bool used = false;
  };

  std::string_view NameIn(const Slot& slot) const { return std::string_view(text_).substr(slot.offset, slot.length); }
  // The slot that holds the name, or the free one where it would go.
  std::size_t SlotOf(std::string_view name, std::size_t hash) const;
  void Grow(std::size_t slots);

  std::vector<Slot> slots_;  // a power of two of them, never more than half used
  std::size_t used_ = 0;
  std::string text_;
};

}  // namespace dos::files
