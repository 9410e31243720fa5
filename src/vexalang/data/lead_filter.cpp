#include "vexalang/data/lead_filter.h"

#include <cstring>

namespace tovrik::vexalang::data {

namespace {

bool IsQuantifier(char c) { return c == '?' || c == '*' || c == '+' || c == '{'; }

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A byte that stands for itself outside a class.
bool IsPlainLiteral(char c) {
  return static_cast<unsigned char>(c) < 0x80 && std::strchr(".()|$^?*+{}[]\\", c) == nullptr && c != '\0';
}

// True when `text` has a "|" outside every group and class (then no part of it is required by all of it).
// Unbalanced or unusual syntax counts as having one.
bool HasTopLevelBar(std::string_view text) {
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
    } else if (c == '[') {
      ++i;
      if (i < text.size() && text[i] == '^') ++i;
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

}  // namespace

std::optional<LeadFilter> LeadFilter::Make(std::span<const std::string_view> patterns) {
  if (patterns.empty() || patterns.size() > 64) return std::nullopt;
  LeadFilter filter;
  for (std::size_t index = 0; index < patterns.size(); ++index) {
    std::string_view text = patterns[index];
    if (HasTopLevelBar(text)) return std::nullopt;
    bool segment;
    if (text.starts_with("(^|/)")) {
      segment = true;
      text.remove_prefix(5);
    } else if (text.starts_with("^")) {
      segment = false;
      text.remove_prefix(1);
    } else {
      return std::nullopt;
    }
    Lead lead;
    std::size_t i = 0;
    while (i < text.size()) {
      ByteSet set{};
      std::size_t next;
      if (IsPlainLiteral(text[i])) {
        const auto b = static_cast<unsigned char>(text[i]);
        set[b >> 6] |= std::uint64_t{1} << (b & 63);
        next = i + 1;
      } else if (text[i] == '\\' && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0x80 &&
                 !IsAsciiAlnum(text[i + 1]) && text[i + 1] != '\0') {
        const auto b = static_cast<unsigned char>(text[i + 1]);
        set[b >> 6] |= std::uint64_t{1} << (b & 63);
        next = i + 2;
      } else if (text[i] == '[') {
        // Only a class listing plain ASCII letters and digits, as "[Dd]".
        std::size_t j = i + 1;
        while (j < text.size() && IsAsciiAlnum(text[j])) {
          const auto b = static_cast<unsigned char>(text[j]);
          set[b >> 6] |= std::uint64_t{1} << (b & 63);
          ++j;
        }
        if (j == i + 1 || j >= text.size() || text[j] != ']') break;
        next = j + 1;
      } else {
        break;
      }
      if (next < text.size() && IsQuantifier(text[next])) break;
      lead.sets.push_back(set);
      i = next;
    }
    if (lead.sets.empty()) return std::nullopt;
    const ByteSet& first = lead.sets.front();
    for (int b = 0; b < 256; ++b) {
      if (((first[b >> 6] >> (b & 63)) & 1) == 0) continue;
      filter.first_at_start_[b] |= std::uint64_t{1} << index;
      if (segment) filter.first_at_segment_[b] |= std::uint64_t{1} << index;
    }
    filter.leads_.push_back(std::move(lead));
  }
  return filter;
}

bool LeadFilter::LeadsAt(std::uint64_t candidates, std::string_view path, std::size_t at) const {
  for (; candidates != 0; candidates &= candidates - 1) {
    const Lead& lead = leads_[static_cast<std::size_t>(__builtin_ctzll(candidates))];
    if (lead.sets.size() > path.size() - at) continue;
    std::size_t k = 1;
    for (; k < lead.sets.size(); ++k) {
      const auto b = static_cast<unsigned char>(path[at + k]);
      if (((lead.sets[k][b >> 6] >> (b & 63)) & 1) == 0) break;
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
    if (++p == end) break;
    const std::uint64_t candidates = first_at_segment_[static_cast<unsigned char>(*p)];
    if (candidates != 0 && LeadsAt(candidates, path, static_cast<std::size_t>(p - begin))) return true;
  }
  return false;
}

}  // namespace tovrik::vexalang::data
