/*
 * Tests paths against anchored patterns by comparing bytes instead of running a regex engine.
 * ParseAnchored reads a pattern's anchor and the simple items after it, and the two Make functions
 * turn that into tables indexed by first byte. LeadFilter keeps only required opening bytes, so a
 * false from MayMatch rules its patterns out while a true still needs the full match. LiteralRules
 * takes patterns that are literal to their end, so a true from Matches is final, while a false
 * says nothing about patterns it skipped.
 */
#include "vexalang/data/lead_filter.h"

#include <cstring>

namespace tovrik::vexalang::data {

namespace {

using ByteSet = std::array<std::uint64_t, 4>;

// "{" counts too: in "a{0,2}" the "a" may be absent, so it cannot be taken as one required byte.
bool IsQuantifier(char c) { return c == '?' || c == '*' || c == '+' || c == '{'; }

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A byte that stands for itself outside a class.
bool IsPlainLiteral(char c) {
  // Bytes from 0x80 up are parts of multi-byte UTF-8 characters, so one alone is not an item.
  return static_cast<unsigned char>(c) < 0x80 && std::strchr(".()|$^?*+{}[]\\", c) == nullptr && c != '\0';
}

// True when `text` has a "|" outside every group and class (then no part of it is required by all of it).
// Unbalanced or unusual syntax counts as having one.
bool HasTopLevelBar(std::string_view text) {
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      // Steps over the escaped byte, so "\|" is not taken for a bar.
      ++i;
    } else if (c == '[') {
      ++i;
      if (i < text.size() && text[i] == '^') ++i;
      // A "]" placed first in a class is a member and does not close it.
      if (i < text.size() && text[i] == ']') ++i;
      while (i < text.size() && text[i] != ']') {
        if (text[i] == '\\' || text[i] == '[') return true;
        ++i;
      }
      if (i >= text.size()) return true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth < 0) return true;
    } else if (c == '|' && depth == 0) {
      return true;
    }
  }
  return depth != 0;
}

// Byte 97 ("a") sits in word 97 >> 6 = 1 at bit 97 & 63 = 33.
bool Has(const ByteSet& set, unsigned char b) { return ((set[b >> 6] >> (b & 63)) & 1) != 0; }

// The one byte a set holds, if it holds one.
std::optional<unsigned char> OnlyByte(const ByteSet& set) {
  int count = 0;
  unsigned char only = 0;
  for (int w = 0; w < 4; ++w) {
    count += __builtin_popcountll(set[w]);
    if (set[w] != 0) only = static_cast<unsigned char>(w * 64 + __builtin_ctzll(set[w]));
  }
  if (count != 1) return std::nullopt;
  return only;
}

// Calls `f` with each byte of the set, in increasing order.
template <typename F>
void ForEachByte(const ByteSet& set, F f) {
  for (int w = 0; w < 4; ++w) {
    // bits & (bits - 1) clears the lowest set bit, the one just visited.
    for (std::uint64_t bits = set[w]; bits != 0; bits &= bits - 1) {
      f(static_cast<unsigned char>(w * 64 + __builtin_ctzll(bits)));
    }
  }
}

void Add(ByteSet& set, unsigned char b) { set[b >> 6] |= std::uint64_t{1} << (b & 63); }

// One position of a pattern: a single accepted byte for a literal, several for a class.
struct Item {
  ByteSet set;
  bool optional = false;  // followed by "?"
};

// A pattern read as its anchor and the literal bytes or classes that follow it, up to the first other syntax.
struct Anchored {
  bool segment = false;  // "(^|/)" rather than "^"
  std::vector<Item> items;
  bool whole = false;   // the items are all of the pattern, up to an optional final "$"
  bool at_end = false;  // that final "$"
};

// Stops at the first syntax it cannot read and still returns the items so far, with whole left
// false. "(^|/)[Dd]ocs?/" gives segment, the items {D, d}, o, c, optional s and "/", and whole
// set.
std::optional<Anchored> ParseAnchored(std::string_view text) {
  // With "^a|b" the item "a" would wrongly be required of a path matching "b".
  if (HasTopLevelBar(text)) return std::nullopt;
  Anchored out;
  if (text.starts_with("(^|/)")) {
    out.segment = true;
    text.remove_prefix(5);
  } else if (text.starts_with("^")) {
    text.remove_prefix(1);
  } else {
    return std::nullopt;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    Item item{};
    std::size_t next;
    if (IsPlainLiteral(text[i])) {
      Add(item.set, static_cast<unsigned char>(text[i]));
      next = i + 1;
    } else if (text[i] == '\\' && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0x80 &&
               !IsAsciiAlnum(text[i + 1]) && text[i + 1] != '\0') {
      // Only escaped punctuation is literal; an escaped letter or digit such as "\d" has a meaning
      // of its own.
      Add(item.set, static_cast<unsigned char>(text[i + 1]));
      next = i + 2;
    } else if (text[i] == '[') {
      // Only a class listing plain ASCII letters and digits, as "[Dd]".
      std::size_t j = i + 1;
      while (j < text.size() && IsAsciiAlnum(text[j])) Add(item.set, static_cast<unsigned char>(text[j++]));
      // Ranges, negated classes and empty ones end the reading here: "[a-z]" stops at the "-". The
      // half-filled item is dropped.
      if (j == i + 1 || j >= text.size() || text[j] != ']') break;
      next = j + 1;
    } else {
      break;
    }
    if (next < text.size() && text[next] == '?' && (next + 1 >= text.size() || !IsQuantifier(text[next + 1]))) {
      item.optional = true;
      ++next;
    } else if (next < text.size() && IsQuantifier(text[next])) {
      break;
    }
    out.items.push_back(item);
    i = next;
  }
  // An escaped "$" was already consumed as a literal, so one found here is the anchor.
  out.at_end = i + 1 == text.size() && text[i] == '$';
  out.whole = i == text.size() || out.at_end;
  return out;
}

}  // namespace

// All or nothing: if one pattern has no usable lead, a false answer could no longer speak for the
// whole set, so no filter is made.
std::optional<LeadFilter> LeadFilter::Make(std::span<const std::string_view> patterns) {
  // Each pattern owns one bit of a 64-bit mask.
  if (patterns.empty() || patterns.size() > 64) return std::nullopt;
  LeadFilter filter;
  for (std::size_t index = 0; index < patterns.size(); ++index) {
    const std::optional<Anchored> rule = ParseAnchored(patterns[index]);
    if (!rule) return std::nullopt;
    Lead lead;
    for (const Item& item : rule->items) {
      // Past an optional item positions shift, so "^docs?/" has the lead "doc".
      if (item.optional) break;
      lead.sets.push_back(item.set);
    }
    if (lead.sets.empty()) return std::nullopt;
    const ByteSet& first = lead.sets.front();
    ForEachByte(first, [&](unsigned char b) {
      filter.first_at_start_[b] |= std::uint64_t{1} << index;
      // Segment patterns are entered in both tables because "(^|/)" also matches at the start of
      // the path.
      if (rule->segment) filter.first_at_segment_[b] |= std::uint64_t{1} << index;
    });
    // Each pattern adds exactly one lead, keeping its position equal to its bit number.
    filter.leads_.push_back(std::move(lead));
  }
  return filter;
}

// The caller chose the candidates by the byte at `at`, so that byte exists and comparison begins
// with the second.
bool LeadFilter::LeadsAt(std::uint64_t candidates, std::string_view path, std::size_t at) const {
  for (; candidates != 0; candidates &= candidates - 1) {
    const Lead& lead = leads_[static_cast<std::size_t>(__builtin_ctzll(candidates))];
    if (lead.sets.size() > path.size() - at) continue;
    std::size_t k = 1;
    for (; k < lead.sets.size(); ++k) {
      const auto b = static_cast<unsigned char>(path[at + k]);
      if (!Has(lead.sets[k], b)) break;
    }
    if (k == lead.sets.size()) return true;
  }
  return false;
}

bool LeadFilter::MayMatch(std::string_view path) const {
  if (path.empty()) return false;
  if (LeadsAt(first_at_start_[static_cast<unsigned char>(path[0])], path, 0)) return true;
  const char* const begin = path.data();
  const char* const end = begin + path.size();
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '/', static_cast<std::size_t>(end - p))));) {
    // A path ending in "/" has no byte after it to look up.
    if (++p == end) break;
    const std::uint64_t candidates = first_at_segment_[static_cast<unsigned char>(*p)];
    if (candidates != 0 && LeadsAt(candidates, path, static_cast<std::size_t>(p - begin))) return true;
  }
  return false;
}

LiteralRules LiteralRules::Make(std::span<const std::string_view> patterns) {
  LiteralRules out;
  for (std::string_view text : patterns) {
    const std::optional<Anchored> rule = ParseAnchored(text);
    if (!rule || !rule->whole) continue;
    std::vector<std::size_t> optional;
    for (std::size_t k = 0; k < rule->items.size(); ++k) {
      if (rule->items[k].optional) optional.push_back(k);
    }
    // Choices double with each optional item; three give at most eight rules.
    if (optional.size() > 3) continue;
    // One rule for each choice of the optional items present or absent.
    for (std::size_t choice = 0; choice < (std::size_t{1} << optional.size()); ++choice) {
      Rule literal{.sets = {}, .segment = rule->segment, .at_end = rule->at_end};
      for (std::size_t k = 0, o = 0; k < rule->items.size(); ++k) {
        // o advances only on optional items, matching them to the bits of choice. "^ab?c" gives
        // "ac" for choice 0 and "abc" for choice 1.
        if (rule->items[k].optional && ((choice >> o++) & 1) == 0) continue;
        literal.sets.push_back(rule->items[k].set);
      }
      // Without items there is no first byte to file the rule under.
      if (literal.sets.empty()) continue;
      const auto index = static_cast<std::uint16_t>(out.rules_.size());
      unsigned char want[8] = {};
      unsigned char mask[8] = {0xFF};
      for (std::size_t k = 1; k < 8 && k < literal.sets.size(); ++k) {
        const std::optional<unsigned char> only = OnlyByte(literal.sets[k]);
        // A position accepting several bytes keeps mask 0 here and is checked by AnyAt instead.
        if (!only) continue;
        want[k] = *only;
        mask[k] = 0xFF;
      }
      // All ones means a rule of one byte, which accepts whatever follows.
      std::uint64_t second = ~std::uint64_t{0};
      if (literal.sets.size() > 1) {
        second = 0;
        // Folding to 64 bits lets "!" (33) and "a" (97) share bit 33; the clash costs only an
        // extra AnyAt call.
        ForEachByte(literal.sets[1], [&](unsigned char c) { second |= std::uint64_t{1} << (c & 63); });
      }
      ForEachByte(literal.sets.front(), [&](unsigned char b) {
        // A class such as "[Dd]" files the rule under both bytes, each with its own want.
        want[0] = b;
        Candidate candidate{.want = 0, .mask = 0, .rule = index};
        std::memcpy(&candidate.want, want, 8);
        std::memcpy(&candidate.mask, mask, 8);
        out.at_start_[b].push_back(candidate);
        out.second_at_start_[b] |= second;
        if (literal.segment) {
          out.at_segment_[b].push_back(candidate);
          out.second_at_segment_[b] |= second;
        }
      });
      // Moved only now, since the loop above still reads it; it lands at the position saved in
      // index.
      out.rules_.push_back(std::move(literal));
    }
  }
  return out;
}

bool LiteralRules::AnyAt(const std::vector<Candidate>& candidates, std::string_view path, std::size_t at) const {
  // The path's next eight bytes, zeros past its end (no rule needs a zero byte).
  const std::size_t left = path.size() - at;
  std::uint64_t word = 0;
  std::memcpy(&word, path.data() + at, left < 8 ? left : 8);
  for (const Candidate& candidate : candidates) {
    // Compares up to eight bytes at once; path and want were both loaded by memcpy, so byte order
    // does not matter.
    if ((word & candidate.mask) != candidate.want) continue;
    const Rule& rule = rules_[candidate.rule];
    const std::size_t n = rule.sets.size();
    // A rule ending in "$" must use up the path exactly; others may stop short of its end.
    if (n > path.size() - at || (rule.at_end && n != path.size() - at)) continue;
    std::size_t k = 1;
    while (k < n && Has(rule.sets[k], static_cast<unsigned char>(path[at + k]))) ++k;
    if (k == n) return true;
  }
  return false;
}

// The path's byte after `at` may be the second of a rule whose candidates give `second`; at the path's last byte
// only a rule of one byte could match.
bool LiteralRules::MayStart(std::uint64_t second, std::string_view path, std::size_t at) {
  if (at + 1 == path.size()) return second == ~std::uint64_t{0};
  return ((second >> (static_cast<unsigned char>(path[at + 1]) & 63)) & 1) != 0;
}

bool LiteralRules::Matches(std::string_view path) const {
  if (path.empty()) return false;
  const auto first = static_cast<unsigned char>(path[0]);
  // The one-word bitmap test comes first and often spares the walk through the candidates.
  if (MayStart(second_at_start_[first], path, 0) && AnyAt(at_start_[first], path, 0)) return true;
  const char* const begin = path.data();
  const char* const end = begin + path.size();
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '/', static_cast<std::size_t>(end - p))));) {
    if (++p == end) break;
    const auto at = static_cast<std::size_t>(p - begin);
    const auto b = static_cast<unsigned char>(*p);
    // Uses the segment tables, so rules anchored with a plain "^" are not tried after a slash.
    if (MayStart(second_at_segment_[b], path, at) && AnyAt(at_segment_[b], path, at)) return true;
  }
  return false;
}

}  // namespace tovrik::vexalang::data
