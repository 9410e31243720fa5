/*
 * Walks the text byte by byte as a small state machine and returns at the first byte that breaks a
 * limit. Strings and comments are consumed first, then line breaks and header openings, and only
 * the remaining structural bytes reach the switch. Depth is a sum of the enclosing context, the
 * key's own segments and the open value arrays, tested before the level is entered. Opening an
 * inline table pushes the outer counts onto a stack, and its closing brace brings them back.
 */
#include "tomlscan/tomlscan.h"

#include <algorithm>
#include <vector>

namespace tovrik::tomlscan {
namespace {

// What an inline table saves of its enclosing context and restores at its "}".
struct inlineContext {
  // The closing brace does not restore arrayDepth; commas compare it with the current depth to
  // tell table pairs from array elements.
  int contextSegments;
  int valueSegments;
  int arrayDepth;
  int valueArrayDepth;
};

}  // namespace

// Unlike tokens, a depth of 0 does not mean unlimited: the first key's "=" is then refused, as 1 +
// 1 > 0.
Refusal Scan(std::string_view data, const Limits& limits) {
  const int bound = limits.depth;
  bool in_string = false, multiline = false, escape = false, in_comment = false;
  char quote = 0;
  bool line_start = true, expecting_key = true, value_pending = false;
  // The key depth of a key is the context segments (the enclosing header and inline-table keys) plus its own.
  int key_segments = 1, context_segments = 0, value_segments = 0;
  int value_array_depth = 0, array_depth = 0, open_count = 0;
  bool in_header = false, header_array = false;
  int header_brackets = 0;
  int64_t tokens = 0;
  std::vector<inlineContext> inline_stack;
  const size_t n = data.size();
  auto key_depth = [&] { return context_segments + key_segments; };
  auto line_break = [&] {
    key_segments = 1;
    // Inside a multi-line array the new line continues the value, so no key is expected there.
    if (!value_pending) expecting_key = value_array_depth == 0;
    line_start = true;
  };
  // The next line feed and carriage return at or after a comment's start (searched again only once passed).
  size_t lf = 0, cr = 0;
  for (size_t i = 0; i < n; ++i) {
    const char b = data[i];
    if (in_string) {
      if (escape) {
        escape = false;
      } else if (quote == '"' && b == '\\') {
        escape = true;
      } else if (b == quote) {
        if (!multiline) {
          in_string = false;
        } else if (i + 2 < n && data[i + 1] == quote && data[i + 2] == quote) {
          in_string = false;
          i += 2;
        }
      }
      continue;
    }
    if (in_comment) {
      // Nothing but a line break ends a comment: jump to the next one.
      if (lf < i) lf = data.find('\n', i);
      if (cr < i) cr = data.find('\r', i);
      const size_t end = std::min(lf, cr);
      if (end == std::string_view::npos) break;  // the comment runs to the end of the data
      i = end;
      in_comment = false;
      line_break();
      continue;
    }
    if (b == '#') {
      in_comment = true;
      continue;
    }
    if (b == '\n' || b == '\r') {
      line_break();
      continue;
    }
    if (line_start && (b == ' ' || b == '\t')) continue;
    if (b == '[' && line_start && expecting_key && value_array_depth == 0 && inline_stack.empty()) {
      line_start = false;
      in_header = true;
      header_array = i + 1 < n && data[i + 1] == '[';
      header_brackets = header_array ? 2 : 1;
      if (header_array) ++i;
      key_segments = 1;
      expecting_key = true;
      continue;
    }
    line_start = false;
    if (limits.pending_value && value_pending && b != ' ' && b != '\t' && b != '=') value_pending = false;
    bool counted = false;
    switch (b) {
      case '"':
      case '\'':
        in_string = true;
        quote = b;
        multiline = i + 2 < n && data[i + 1] == b && data[i + 2] == b;
        if (multiline) i += 2;
        break;
      case ',':
        counted = true;
        // In {a = [1, 2], b = 3} the first comma sits one array deeper than the table and is
        // passed over; the second starts a new key.
        if (!inline_stack.empty() && inline_stack.back().arrayDepth == array_depth) {
          key_segments = 1;
          expecting_key = true;
        }
        break;
      case '.':
        counted = true;
        if (expecting_key) {
          // The 2 covers the segment this dot begins and the value under it: with bound 32, the
          // 31st dot gives 31 + 2 = 33 and is refused. A header replaces the old context, so only
          // its own segments count.
          if ((in_header ? key_segments : key_depth()) + 2 > bound) return Refusal::kDepth;
          ++key_segments;
        }
        break;
      case '=':
        counted = true;
        if (expecting_key && key_depth() + 1 > bound) return Refusal::kDepth;
        value_segments = key_depth();
        value_array_depth = 0;
        expecting_key = false;
        value_pending = limits.pending_value;
        break;
      case '[':
      case '{':
        counted = true;
        if (b == '[' && in_header) break;
        // Arrays and inline tables share this count, which keeps the stack within the bound.
        if (++open_count > bound) return Refusal::kDepth;
        if (b == '[') {
          if (!expecting_key) {
            if (value_array_depth + key_depth() + 2 > bound) return Refusal::kDepth;
            ++value_array_depth;
          }
          ++array_depth;
        } else {
          inline_stack.push_back({context_segments, value_segments, array_depth, value_array_depth});
          // value_segments already includes the outer context, so in k = {k = {k = 1}} the
          // contexts are 1, then 2, and the last key needs 3 + 1 = 4.
          context_segments = value_array_depth + value_segments;
          key_segments = 1;
          expecting_key = true;
          value_array_depth = 0;
        }
        break;
      case ']':
        counted = true;
        if (in_header) {
          if (--header_brackets <= 0) {
            // An array of tables adds a level for its elements: [[a.b]] gives 3.
            context_segments = key_segments + (header_array ? 1 : 0);
            if (context_segments + 1 > bound) return Refusal::kDepth;
            in_header = false;
            expecting_key = false;
          }
        } else {
          // Clamping keeps stray closing brackets from pushing the counts below zero and hiding
          // later nesting.
          array_depth = std::max(0, array_depth - 1);
          value_array_depth = std::max(0, value_array_depth - 1);
          open_count = std::max(0, open_count - 1);
        }
        break;
      case '}':
        counted = true;
        if (!inline_stack.empty()) {
          const inlineContext top = inline_stack.back();
          inline_stack.pop_back();
          context_segments = top.contextSegments;
          value_segments = top.valueSegments;
          value_array_depth = top.valueArrayDepth;
          expecting_key = false;
        }
        open_count = std::max(0, open_count - 1);
        break;
      default: break;
    }
    if (counted && limits.tokens > 0 && ++tokens > limits.tokens) return Refusal::kTokens;
  }
  return Refusal::kNone;
}

}  // namespace tovrik::tomlscan
