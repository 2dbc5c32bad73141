/*
 * Finds numbers by name through linear probing: slots_ holds hashes and places, names_ the
 * records, text_ the characters. A lookup or insertion walks the slots from where the hash points
 * until it meets the name or a free slot. Growing replaces slots_ alone, so the records keep their
 * places and offsets.
 */
#include "platform/dos/files/name_table.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace dos::files {

namespace {

constexpr std::size_t kFewestSlots = 16;

// Twice the names keeps the table at most half full, and a power of two lets a mask pick the slot:
// 8 names get 16 slots, 9 get 32.
std::size_t SlotsFor(std::size_t names) { return std::bit_ceil(std::max(kFewestSlots, 2 * names)); }

std::uint32_t HashOf(std::string_view name) { return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name)); }

}  // namespace

void NameTable::Reserve(std::size_t names, std::size_t characters) {
  names_.reserve(names);
  text_.reserve(characters);
  if (SlotsFor(names) > slots_.size()) Grow(SlotsFor(names));
}

// Needs slots_ not to be empty, which Find and Insert see to first; the walk ends because free
// slots remain.
std::size_t NameTable::SlotOf(std::string_view name, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    ++probes_;
    const Slot& slot = slots_[at];
    if (slot.name == 0 || (slot.hash == hash && TextOf(names_[slot.name - 1]) == name)) return at;
  }
}

const std::uint32_t* NameTable::Find(std::string_view name) const {
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[SlotOf(name, HashOf(name))];
  return slot.name != 0 ? &names_[slot.name - 1].value : nullptr;
}

void NameTable::Prefetch(std::string_view name) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[HashOf(name) & (slots_.size() - 1)]);
}

std::pair<std::uint32_t&, bool> NameTable::Insert(std::string_view name, std::uint32_t value) {
  // Growing must come before the slot is looked up, since it replaces slots_ and would leave the
  // reference dangling.
  if (2 * (names_.size() + 1) > slots_.size()) Grow(SlotsFor(names_.size() + 1));
  const std::uint32_t hash = HashOf(name);
  Slot& slot = slots_[SlotOf(name, hash)];
  if (slot.name != 0) return {names_[slot.name - 1].value, false};
  names_.push_back({static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(name.size()), value});
  text_ += name;
  slot = {hash, static_cast<std::uint32_t>(names_.size())};
  return {names_.back().value, true};
}

void NameTable::Grow(std::size_t slots) {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots));
  const std::size_t mask = slots - 1;
  for (const Slot& slot : old) {
    if (slot.name == 0) continue;
    // Names in the table all differ, so the stored hash is enough to place them again without
    // comparing text.
    std::size_t at = slot.hash & mask;
    while (slots_[at].name != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace dos::files
