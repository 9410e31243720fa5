#include "vexalang/data/rule/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tovrik::vexalang::data::rule {

namespace {

// The ".h" list's Objective-C pattern: every alternative begins a line, after white space, with "@" and a
// keyword or with "#import".
constexpr std::array<LineStartWord, 9> kObjectiveCStarts = {{
    {"@interface", {}, {}},
    {"@class", {}, {}},
    {"@protocol", {}, {}},
    {"@property", {}, {}},
    {"@end", {}, {}},
    {"@synchronised", {}, {}},
    {"@selector", {}, {}},
    {"@implementation", {}, {}},
    {"#import", {}, {}},
}};

// The ".h" list's C++ pattern: its line-anchored alternatives begin with these words ("using" for "using
// namespace", the include only with one of the standard headers it names), the others hold a literal.
constexpr std::array<std::string_view, 15> kStandardIncludes = {
    "include <cstdint>", "include <string>",       "include <vector>",        "include <map>",
    "include <list>",    "include <array>",        "include <bitset>",        "include <queue>",
    "include <stack>",   "include <forward_list>", "include <unordered_map>", "include <unordered_set>",
    "include <istream>", "include <ostream>",      "include <iostream>",
};
constexpr std::array<LineStartWord, 11> kCppStarts = {{
    {"#", kStandardIncludes, "include <"},
    {"template", {}, {}},
    {"try", {}, {}},
    {"constexpr", {}, {}},
    {"catch", {}, {}},
    {"class", {}, {}},
    {"using", {}, {}},
    {"namespace", {}, {}},
    {"private:", {}, {}},
    {"public:", {}, {}},
    {"protected:", {}, {}},
}};
constexpr std::array<std::string_view, 3> kCppAnywhere = {"__has_cpp_attribute", "__cplusplus >", "std::"};

constexpr std::array<Screen, 2> kScreens = {{
    {R"(^\s*(@(interface|class|protocol|property|end|synchronised|selector|implementation)\b|#import\s+.+\.h[">]))",
     kObjectiveCStarts,
     {}},
    {R"(^\s*#\s*include <(cstdint|string|vector|map|list|array|bitset|queue|stack|forward_list|unordered_map|unordered_set|(i|o|io)stream)>|^\s*template\s*<|^[ \t]*(try|constexpr)|^[ \t]*catch\s*\(|^[ \t]*(class|(using[ \t]+)?namespace)\s+\w+|^[ \t]*(private|public|protected):$|__has_cpp_attribute|__cplusplus >|std::\w+)",
     kCppStarts, kCppAnywhere},
}};

// The ".md" list's Markdown pattern: its first alternative matches a first byte of this class at the text's start.
constexpr std::array<SureStart, 1> kSureStarts = {{
    {R"((^[-A-Za-z0-9=#!\*\[|>])|<\/|\A\z)", "-ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789=#!*[|>"},
}};

std::string_view WithoutMultilineFlag(std::string_view pattern) {
  if (pattern.starts_with("(?m)")) pattern.remove_prefix(4);
  return pattern;
}

// The blanks a line's start may hold before a word: white space but the line feed (which begins another line).
bool IsLineBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r'; }
bool IsSpace(char c) { return IsLineBlank(c) || c == '\n'; }

// Whether `word` stands at `at`; most candidates differ in their first or last byte, which are looked at before a
// call ("#import" and "#define" share only the first).
inline bool StandsAt(std::string_view content, std::size_t at, std::string_view word) {
  if (word.empty()) return at <= content.size();
  return at < content.size() && content[at] == word.front() && content.size() - at >= word.size() &&
         content[at + word.size() - 1] == word.back() &&
         (word.size() <= 2 || std::memcmp(content.data() + at, word.data(), word.size()) == 0);
}

bool WordAt(const LineStartWord& word, std::string_view content, std::size_t at) {
  if (!StandsAt(content, at, word.head)) return false;
  if (word.tails.empty()) return true;
  std::size_t i = at + word.head.size();
  while (i < content.size() && IsSpace(content[i])) ++i;
  if (!StandsAt(content, i, word.tails_begin)) return false;
  // The tails all begin with tails_begin, which stands at i: only the rest of each is compared.
  i += word.tails_begin.size();
  for (std::string_view tail : word.tails) {
    if (StandsAt(content, i, tail.substr(word.tails_begin.size()))) return true;
  }
  return false;
}

}  // namespace

const Screen* ScreenFor(std::string_view pattern) {
  pattern = WithoutMultilineFlag(pattern);
  for (const Screen& s : kScreens) {
    if (s.pattern == pattern) return &s;
  }
  return nullptr;
}

namespace {

// Bytes from the rarest in source text to the commonest (roughly): a literal is looked for by its rarest byte,
// which a memchr finds fast and which stops the search seldom.
constexpr std::string_view kByteRarity =
    "`~^|$@\\?!%{}[]<>:&+=#;'\"-QJZXKVBYGWFHPMUCLDRSNIOATEqjzxkvbygwfhpmucld0123456789rsnioate_(),*/.\t \n";

std::size_t RarestByte(std::string_view literal) {
  std::size_t best = 0, best_rank = kByteRarity.size();
  for (std::size_t i = 0; i < literal.size(); ++i) {
    const std::size_t rank = std::min(kByteRarity.find(literal[i]), kByteRarity.size());
    if (rank < best_rank) best = i, best_rank = rank;
  }
  return best;
}

bool HoldsLiteral(std::string_view content, std::string_view literal) {
  if (literal.empty()) return true;
  const std::size_t k = RarestByte(literal);
  const char anchor = literal[k];
  const char* const begin = content.data();
  const char* const end = begin + content.size();
  for (const char* at = begin + k; at < end;) {
    const auto* hit = static_cast<const char*>(std::memchr(at, anchor, static_cast<std::size_t>(end - at)));
    if (hit == nullptr) return false;
    const char* start = hit - k;
    // The literal's first and last bytes are compared before a call: the rarest byte alone stops often in C.
    if (static_cast<std::size_t>(end - start) >= literal.size() && start[0] == literal.front() &&
        start[literal.size() - 1] == literal.back() && std::memcmp(start, literal.data(), literal.size()) == 0) {
      return true;
    }
    at = hit + 1;
  }
  return false;
}

}  // namespace

bool MayMatch(const Screen& screen, std::string_view content) {
  const Screen* const one[] = {&screen};
  return AnyMayMatch(one, content);
}

bool AnyMayMatch(std::span<const Screen* const> screens, std::string_view content) {
  // The words by their first byte, as a mask of their places in `words` (the screens hold far fewer than 64).
  std::array<const LineStartWord*, 64> words{};
  std::size_t count = 0;
  std::array<uint64_t, 256> by_first{};
  for (const Screen* screen : screens) {
    for (std::string_view literal : screen->anywhere) {
      if (HoldsLiteral(content, literal)) return true;
    }
    for (const LineStartWord& word : screen->line_starts) {
      if (count == words.size()) return true;  // more words than the mask holds: let the pattern decide
      by_first[static_cast<unsigned char>(word.head.front())] |= uint64_t{1} << count;
      words[count++] = &word;
    }
  }
  if (count == 0) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
  const std::size_t n = content.size();
  for (std::size_t line = 0;;) {
    std::size_t at = line;
    while (at < n && IsLineBlank(content[at])) ++at;
    if (at < n) {
      for (uint64_t m = by_first[bytes[at]]; m != 0; m &= m - 1) {
        if (WordAt(*words[static_cast<std::size_t>(std::countr_zero(m))], content, at)) return true;
      }
    }
    const void* lf = std::memchr(bytes + at, '\n', n - at);
    if (lf == nullptr) return false;
    line = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - bytes) + 1;
  }
}

std::span<const Screen> Screens() { return kScreens; }

const SureStart* SureStartFor(std::string_view pattern) {
  pattern = WithoutMultilineFlag(pattern);
  for (const SureStart& s : kSureStarts) {
    if (s.pattern == pattern) return &s;
  }
  return nullptr;
}

bool SurelyMatches(const SureStart& sure, std::string_view content) {
  return !content.empty() && sure.first_bytes.find(content.front()) != std::string_view::npos;
}

std::span<const SureStart> SureStarts() { return kSureStarts; }

}  // namespace tovrik::vexalang::data::rule
