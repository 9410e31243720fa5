// A quick rejection for the union of a list of single-line path patterns, exact in the one direction it answers:
// `MayMatch` says false only for a path that none of the patterns matches.
//
// It holds when every pattern starts with "^" (the start of the path) or "(^|/)" (the start of a path segment),
// has no "|" outside parentheses, and follows its anchor with at least one literal byte or class of literal
// bytes ("[Dd]", "\."), unquantified: such a pattern matches only where those bytes stand at a segment start
// (at the path's start for "^"). Only these ASCII bytes and "/" are looked at, so the answer does not depend on
// how the rest of the path decodes (invalid bytes included). A list that does not hold this form gets no filter.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tovrik::vexalang::data {

class LeadFilter {
 public:
  // Nullopt when a pattern is not of the form above, or there are none or more than 64.
  static std::optional<LeadFilter> Make(std::span<const std::string_view> patterns);

  // False only when no pattern of the list matches `path`.
  bool MayMatch(std::string_view path) const;

 private:
  using ByteSet = std::array<std::uint64_t, 4>;
  struct Lead {
    std::vector<ByteSet> sets;  // the bytes each position from the anchor on may hold
  };
  bool LeadsAt(std::uint64_t candidates, std::string_view path, std::size_t at) const;

  std::vector<Lead> leads_;
  // For each byte, the patterns whose lead may begin with it: at the path's start, and at a later segment start.
  std::array<std::uint64_t, 256> first_at_start_{};
  std::array<std::uint64_t, 256> first_at_segment_{};
};

}  // namespace tovrik::vexalang::data
