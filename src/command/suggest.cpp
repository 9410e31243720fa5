/*
 * Finds the allowed word closest to a mistyped one and builds the refusal message around it.
 * NearbyName first tries the cheap OneEdit test on the candidates and turns to BoundedEditDistance
 * only when that finds nothing and the input is long enough. Ambiguity leads to no suggestion
 * rather than a guess. EnumValueError adds the result to its text. The functions share no state.
 */
#include "command/suggest.h"

#include <algorithm>
#include <array>

namespace tovrik::command {

bool OneEdit(std::string_view a, std::string_view b) {
  std::string_view shorter = a.size() <= b.size() ? a : b;
  std::string_view longer = a.size() <= b.size() ? b : a;
  if (longer.size() - shorter.size() > 1) return false;
  size_t i = 0;
  while (i < shorter.size() && shorter[i] == longer[i]) ++i;
  // One extra byte in the longer text is skipped at the first difference. When the shorter text is
  // a plain prefix, both remainders are empty and compare equal.
  if (shorter.size() != longer.size()) return shorter.substr(i) == longer.substr(i + 1);
  if (i == shorter.size()) return false;                           // identical
  if (shorter.substr(i + 1) == longer.substr(i + 1)) return true;  // replacement
  // For "jsno" and "json" the first difference is at i = 2, where n and o are crossed and nothing
  // follows. The length check comes first to keep the reads at i + 1 in range.
  return i + 1 < shorter.size() && shorter[i] == longer[i + 1] && shorter[i + 1] == longer[i] &&
         shorter.substr(i + 2) == longer.substr(i + 2);  // swap
}

size_t BoundedEditDistance(std::string_view a, std::string_view b, size_t bound) {
  size_t diff = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  // The distance is never less than the difference in length, so the table can be skipped.
  if (diff > bound) return bound + 1;
  const size_t width = b.size() + 1;
  constexpr size_t kInline = 4;  // a second text of up to 3 bytes needs no allocation
  std::array<size_t, kInline> inline_prev{}, inline_cur{};
  std::vector<size_t> heap_prev, heap_cur;
  size_t* prev = inline_prev.data();
  size_t* cur = inline_cur.data();
  if (width > kInline) {
    heap_prev.resize(width);
    heap_cur.resize(width);
    prev = heap_prev.data();
    cur = heap_cur.data();
  }
  // Only two rows of the table are kept. The first holds the cost of building each prefix of b
  // from an empty text, which is its length.
  for (size_t j = 0; j < width; ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    size_t row_min = cur[0];
    for (size_t j = 1; j < width; ++j) {
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      row_min = std::min(row_min, cur[j]);
    }
    // The smallest value in a row never decreases in later rows, so the final distance is above
    // the bound too.
    if (row_min > bound) return bound + 1;
    std::swap(prev, cur);
  }
  return prev[width - 1];
}

std::string NearbyName(std::string_view input, const std::vector<std::string>& candidates) {
  if (input.empty() || input.size() > kMaxSuggestionInput) return "";
  const std::string* remembered = nullptr;
  for (const std::string& c : candidates) {
    if (c == input) return c;
    if (OneEdit(input, c)) {
      // Two different words one edit away are equally likely, so neither is offered.
      if (remembered != nullptr && *remembered != c) return "";
      remembered = &c;
    }
  }
  if (remembered != nullptr) return *remembered;
  constexpr size_t kMinLength = 6;
  constexpr size_t kMaxDistance = 2;
  if (input.size() < kMinLength) return "";
  const std::string* best = nullptr;
  size_t best_distance = 0;
  bool tie = false;
  for (const std::string& c : candidates) {
    if (c.size() < kMinLength) continue;
    // Distances 0 and 1 were settled by the first pass, so a candidate that gets past the limit is
    // at distance 2, and a second such entry makes a tie.
    size_t d = BoundedEditDistance(input, c, kMaxDistance);
    if (d > kMaxDistance) continue;
    if (best == nullptr || d < best_distance) {
      best = &c;
      best_distance = d;
      tie = false;
    } else if (d == best_distance) {
      tie = true;
    }
  }
  return best != nullptr && !tie ? *best : "";
}

base::Error EnumValueError(std::string_view flag, std::string_view words, std::string_view value,
                           const std::vector<std::string>& allowed) {
  std::string text = std::string(flag) + " must be " + std::string(words);
  std::string near = NearbyName(value, allowed);
  // NearbyName returns an exact match as it is, and suggesting the word just given would be
  // pointless. For "nevr" with "never" allowed, the hint is "did you mean never?".
  if (!near.empty() && near != value) text += "; did you mean " + near + "?";
  return base::NewError(std::move(text));
}

}  // namespace tovrik::command
