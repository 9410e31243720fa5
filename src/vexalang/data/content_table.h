// Constant form of the content heuristics (content_table.cpp); built into rules by content.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tovrik::vexalang::data::internal {

enum class ContentOp : std::uint8_t {
  kRow,  // a: the extension
  kOr,   // a (and b): the rule's languages
  kAnd,
  kNot,
  kAlways,
  kMatch,             // a: pattern that must match (the pattern of an `or`, or a nested `or` of an `and`)
  kNotMatch,          // a: pattern that must not match (a nested `not` of an `and`)
  kPlain,             // a: a pattern of a top-level `not`
  kAbsent,            // an absent pattern
  kFilterListHeader,  // the shared filter-list header pattern
};

struct ContentEntry {
  ContentOp op;
  std::string_view a = {};
  std::string_view b = {};
};

std::span<const ContentEntry> ContentEntries();

}  // namespace tovrik::vexalang::data::internal
