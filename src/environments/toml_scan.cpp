// Two linear scans over raw TOML text that estimate how deeply the decoded tree would nest, so that a deeply
// nested toolchain file is refused before the decoder (which recurses) sees it: a count of brackets, and the
// shared dotted pre-scan of tomlscan. Neither decodes a value.
#include "environments/internal.h"
#include "tomlscan/tomlscan.h"

namespace tovrik::environments::internal {
namespace {

// Inside a string at s[i] (quote `q`, triple-quoted or not): advances i past what the byte consumes and
// returns whether the string ended.
bool stringByte(std::string_view s, size_t& i, char q, bool triple) {
  const char c = s[i];
  if (q == '"' && c == '\\') {
    if (i + 1 < s.size()) ++i;  // the escaped byte
    return false;
  }
  if (c != q) return false;
  if (!triple) return true;
  if (i + 2 < s.size() && s[i + 1] == q && s[i + 2] == q) {
    i += 2;
    return true;
  }
  return false;
}

// Opens a string at s[i]; returns whether it is triple-quoted (and consumes the two further quotes).
bool openString(std::string_view s, size_t& i) {
  const char q = s[i];
  if (i + 2 < s.size() && s[i + 1] == q && s[i + 2] == q) {
    i += 2;
    return true;
  }
  return false;
}

}  // namespace

bool TomlNestingWithinBound(std::string_view s, int bound) {
  char quote = 0;
  bool triple = false;
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quote != 0) {
      if (stringByte(s, i, quote, triple)) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      triple = openString(s, i);
    } else if (c == '#') {
      while (i + 1 < s.size() && s[i + 1] != '\n') ++i;
    } else if (c == '[' || c == '{') {
      if (++depth > bound) return false;
    } else if (c == ']' || c == '}') {
      if (--depth < 0) return true;
    }
  }
  return true;
}

// The dotted scan is the shared lexical pre-scan, with no token limit and the pending-value rule.
bool TomlDottedNestingWithinBound(std::string_view s, int bound) {
  return tomlscan::Scan(s, {.depth = bound, .pending_value = true}) == tomlscan::Refusal::kNone;
}

}  // namespace tovrik::environments::internal
