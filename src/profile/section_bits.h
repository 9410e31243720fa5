// A typed set of report sections over `SectionSet`: the sections one scan selects, or one scan mode allows.
#pragma once

#include <initializer_list>

#include "profile/sections.h"

namespace tovrik::profile {

class SectionBits {
 public:
  constexpr SectionBits() = default;
  constexpr SectionBits(std::initializer_list<SectionId> ids) {
    for (SectionId id : ids) Add(id);
  }
  // The sections of `bits` (a bit past the last id names no section and is dropped).
  static constexpr SectionBits Of(SectionSet bits) {
    SectionBits out;
    out.bits_ = bits & kAll;
    return out;
  }

  constexpr bool Has(SectionId id) const { return (bits_ & Bit(id)) != 0; }
  constexpr void Add(SectionId id) { bits_ |= Bit(id); }
  constexpr void Remove(SectionId id) { bits_ &= ~Bit(id); }
  constexpr void Set(SectionId id, bool on) { on ? Add(id) : Remove(id); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr SectionSet Bits() const { return bits_; }

  friend constexpr bool operator==(SectionBits, SectionBits) = default;

 private:
  static constexpr SectionSet kAll = (SectionSet{1} << kSectionCount) - 1;
  static_assert(kSectionCount < sizeof(SectionSet) * 8, "one bit per section id");
  SectionSet bits_ = 0;
};

}  // namespace tovrik::profile
