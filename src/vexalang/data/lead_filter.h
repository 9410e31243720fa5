// Quick answers for the union of a list of single-line, case-sensitive path patterns, each exact in the one
// direction it answers, from what the patterns need at a segment start: `LeadFilter::MayMatch` says false only
// for a path that none of the patterns matches, `LiteralRules::Matches` true only for one that some pattern does.
//
// Both read a pattern that starts with "^" (the start of the path) or "(^|/)" (the start of a path segment) and
// has no "|" outside parentheses as its anchor followed by literal bytes or classes of literal bytes ("[Dd]",
// "\."): such a pattern matches only where those bytes stand at a segment start (at the path's start for "^").
// Only these ASCII bytes and "/" are looked at, so the answers do not depend on how the rest of the path decodes
// (invalid bytes included).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tovrik::vexalang::data {

// The filter holds when every pattern of the list has at least one unquantified literal byte or class after its
// anchor; a list that does not hold this form gets no filter.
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

// The patterns of a list that are only literal bytes after their anchor, "^" or "(^|/)": bytes and classes of
// literal bytes, each perhaps optional ("s?", up to three in a pattern), perhaps a final "$" ("(^|/)node_modules/",
// "^deps/", "(^|/)[Tt]ests?/fixtures/", "(^|/)gradlew$"). `Matches` finds one of them standing at a segment start:
// a match of the list's union, found without a search. The other patterns are left out, so false says nothing.
class LiteralRules {
 public:
  static LiteralRules Make(std::span<const std::string_view> patterns);

  // True only when a pattern of the list matches `path`.
  bool Matches(std::string_view path) const;

 private:
  using ByteSet = std::array<std::uint64_t, 4>;
  struct Rule {
    std::vector<ByteSet> sets;  // each position's bytes, from the anchor on
    bool segment;               // at any segment start, not only the path's start
    bool at_end;                // ending the path
  };
  // A rule that may begin with a given byte, and the bytes it needs at its first eight positions where it needs
  // one byte (the others masked out), to rule it out with one comparison.
  struct Candidate {
    std::uint64_t want;
    std::uint64_t mask;
    std::uint16_t rule;
  };
  bool AnyAt(const std::vector<Candidate>& candidates, std::string_view path, std::size_t at) const;
  static bool MayStart(std::uint64_t second, std::string_view path, std::size_t at);

  std::vector<Rule> rules_;
  // For each byte, the rules that may begin with it at the path's start, and at a later segment start.
  std::array<std::vector<Candidate>, 256> at_start_;
  std::array<std::vector<Candidate>, 256> at_segment_;
  // For each first byte, bit (c & 63) set for each second byte c some of its rules may have (every bit for a rule
  // of one byte): most segment starts are passed over on these two bytes.
  std::array<std::uint64_t, 256> second_at_start_{};
  std::array<std::uint64_t, 256> second_at_segment_{};
};

}  // namespace tovrik::vexalang::data
