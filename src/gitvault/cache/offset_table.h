// An open-addressing table from pack offsets to small values, for what is known of a pack's entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tovrik::gitvault::cache {

// Entry offsets and what is known of their entries (the types they resolve to, where their chains end): an
// open-addressing table of two words a slot (the offset, and the value packed by `Codec` into a word that is never
// zero, zero marking a free slot), so that recording a value for every entry read costs no allocation of its own
// and little memory (dropping the table frees one block). A value the codec cannot pack is not recorded: the table
// only spares work that can always be done again.
template <class Value, class Codec>
class OffsetTable {
 public:
  std::optional<Value> Find(int64_t offset) const {
    if (slots_.empty()) return std::nullopt;
    for (size_t i = SlotOf(offset);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (s.bits == 0) return std::nullopt;
      if (s.offset == offset) return Codec::Decode(s.bits);
    }
  }
  void Set(int64_t offset, Value value) {
    const std::optional<uint64_t> bits = Codec::Encode(value);
    if (!bits) return;
    if (4 * (used_ + 1) > 3 * slots_.size()) {
      std::vector<Slot> old = std::move(slots_);
      slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot());
      used_ = 0;
      for (const Slot& s : old) {
        if (s.bits != 0) Put(s.offset, s.bits);
      }
    }
    Put(offset, *bits);
  }
  size_t size() const { return used_; }

 private:
  struct Slot {
    int64_t offset = 0;
    uint64_t bits = 0;  // 0: free
  };
  void Put(int64_t offset, uint64_t bits) {
    for (size_t i = SlotOf(offset);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& s = slots_[i];
      if (s.bits == 0) {
        s = Slot{offset, bits};
        ++used_;
        return;
      }
      if (s.offset == offset) {
        s.bits = bits;
        return;
      }
    }
  }
  size_t SlotOf(int64_t offset) const {
    const uint64_t mixed = static_cast<uint64_t>(offset) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> 32) & (slots_.size() - 1);
  }
  std::vector<Slot> slots_;  // a power of two in size, at most three quarters used
  size_t used_ = 0;
};

}  // namespace tovrik::gitvault::cache
