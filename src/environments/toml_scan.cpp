// Two linear scans over raw TOML text that estimate how deeply the decoded tree would nest, so that a deeply
// nested toolchain file is refused before the decoder (which recurses) sees it. Neither decodes a value; the
// only growth is the stack of open inline tables, which the depth bound limits.
#include <vector>

#include "environments/internal.h"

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

struct InlineContext {
  int contextSegments = 0;
  int valueSegments = 0;
  int arrayDepth = 0;
  int valueArrayDepth = 0;
};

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

bool TomlDottedNestingWithinBound(std::string_view s, int bound) {
  char quote = 0;
  bool triple = false;
  bool in_comment = false;
  bool at_line_start = true;
  bool expect_key = true;
  bool value_pending = false;
  int key_segments = 1;
  bool in_header = false;
  int header_brackets = 1;
  int array_of_tables = 0;
  int total_depth = 0;
  InlineContext ctx;
  std::vector<InlineContext> stack;
  auto down = [](int& v) { v = v > 0 ? v - 1 : 0; };

  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if ((c == '\n' || c == '\r') && (in_comment || quote == 0)) {
      if (!value_pending) expect_key = ctx.valueArrayDepth == 0;
      in_comment = false;
      at_line_start = true;
      key_segments = 1;
      continue;
    }
    if (in_comment) continue;
    if (quote != 0) {
      if (stringByte(s, i, quote, triple)) quote = 0;
      continue;
    }
    if (c == '#') {
      in_comment = true;
      continue;
    }
    if (at_line_start) {
      if (c == ' ' || c == '\t') continue;
      if (c == '[' && expect_key && ctx.valueArrayDepth == 0 && stack.empty()) {
        array_of_tables = i + 1 < s.size() && s[i + 1] == '[' ? 1 : 0;
        header_brackets = 1 + array_of_tables;
        in_header = true;
        expect_key = true;
        key_segments = 1;
      }
    }
    at_line_start = false;
    if (c == '"' || c == '\'') {
      quote = c;
      triple = openString(s, i);
      value_pending = false;
      continue;
    }
    if (value_pending && c != ' ' && c != '\t' && c != '=') value_pending = false;
    switch (c) {
      case ',':
        if (!stack.empty() && stack.back().arrayDepth == ctx.arrayDepth) {
          expect_key = true;
          key_segments = 1;
        }
        break;
      case '.':
        if (expect_key) {
          if (key_segments + (in_header ? 0 : ctx.contextSegments) + 2 > bound) return false;
          ++key_segments;
        }
        break;
      case '=':
        if (expect_key && key_segments + ctx.contextSegments + 1 > bound) return false;
        ctx.valueArrayDepth = 0;
        ctx.valueSegments = key_segments + ctx.contextSegments;
        expect_key = false;
        value_pending = true;
        break;
      case '[':
      case '{':
        if (c == '[' && in_header) break;
        if (++total_depth > bound) return false;
        if (c == '[') {
          if (!expect_key) {
            if (ctx.valueArrayDepth + key_segments + ctx.contextSegments + 2 > bound) return false;
            ++ctx.valueArrayDepth;
          }
          ++ctx.arrayDepth;
        } else {
          stack.push_back(ctx);
          ctx.contextSegments = ctx.valueArrayDepth + ctx.valueSegments;
          ctx.valueArrayDepth = 0;
          key_segments = 1;
          expect_key = true;
        }
        break;
      case ']':
        if (in_header) {
          if (header_brackets == 1) {
            ctx.contextSegments = key_segments + array_of_tables;
            if (ctx.contextSegments + 1 > bound) return false;
            in_header = false;
            expect_key = false;
          }
          --header_brackets;
        } else {
          down(ctx.arrayDepth);
          down(ctx.valueArrayDepth);
          down(total_depth);
        }
        break;
      case '}':
        if (!stack.empty()) {
          const InlineContext saved = stack.back();
          stack.pop_back();
          ctx.contextSegments = saved.contextSegments;
          ctx.valueSegments = saved.valueSegments;
          ctx.valueArrayDepth = saved.valueArrayDepth;
          expect_key = false;
        }
        down(total_depth);
        break;
      default: break;
    }
  }
  return true;
}

}  // namespace tovrik::environments::internal
