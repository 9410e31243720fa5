// ValidateTOML: a bounded expression-level pass over the text, the full decode by toml++, and a bounded pass
// over the decoded tree. The first pass is ours and iterative (an explicit stack of open arrays and inline
// tables), so no input nests the call stack before its depth is checked; it stops at the first budget passed.
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "declarations/strict.h"

namespace tovrik::declarations {
namespace {

bool isBareKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The expression walk. Every method returns false to refuse (a budget passed or text that cannot be TOML).
class PreScan {
 public:
  explicit PreScan(std::string_view s) : s_(s) {}

  bool Run() {
    size_t base = 0;
    for (;;) {
      skipBlankAndComments();
      if (i_ >= s_.size()) return true;
      if (s_[i_] == '[') {
        if (!header(base)) return false;
      } else {
        if (!keyValue(base)) return false;
        if (!endOfLine()) return false;
      }
    }
  }

 private:
  bool count() { return ++c_ <= kStrictValues; }

  void skipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  void skipComment() {
    if (i_ < s_.size() && s_[i_] == '#') {
      while (i_ < s_.size() && s_[i_] != '\n') ++i_;
    }
  }
  bool newline() {
    if (i_ < s_.size() && s_[i_] == '\n') {
      ++i_;
      return true;
    }
    if (i_ + 1 < s_.size() && s_[i_] == '\r' && s_[i_ + 1] == '\n') {
      i_ += 2;
      return true;
    }
    return false;
  }
  // White space, comments and line ends (between top-level expressions and inside arrays).
  void skipBlankAndComments() {
    for (;;) {
      skipSpace();
      skipComment();
      if (!newline()) return;
    }
  }
  bool endOfLine() {
    skipSpace();
    skipComment();
    return i_ >= s_.size() || newline();
  }

  // One key part (bare, basic-quoted or literal-quoted); sets `bytes` to its length.
  bool keyPart(size_t& bytes) {
    if (i_ >= s_.size()) return false;
    if (s_[i_] == '"' || s_[i_] == '\'') {
      const char q = s_[i_];
      const size_t start = ++i_;
      while (i_ < s_.size() && s_[i_] != q) {
        if (s_[i_] == '\n') return false;
        if (q == '"' && s_[i_] == '\\') ++i_;
        ++i_;
      }
      if (i_ >= s_.size()) return false;
      bytes = i_ - start;
      ++i_;
      return true;
    }
    const size_t start = i_;
    while (i_ < s_.size() && isBareKeyChar(s_[i_])) ++i_;
    bytes = i_ - start;
    return bytes > 0;
  }

  // A dotted key; `check(k, bytes)` judges part k (from 0).
  template <typename Check>
  bool dottedKey(size_t& parts, Check check) {
    parts = 0;
    for (;;) {
      skipSpace();
      size_t bytes = 0;
      if (!keyPart(bytes)) return false;
      if (!check(parts, bytes)) return false;
      ++parts;
      skipSpace();
      if (i_ < s_.size() && s_[i_] == '.') {
        ++i_;
        continue;
      }
      return true;
    }
  }

  bool header(size_t& base) {
    ++i_;
    const bool array = i_ < s_.size() && s_[i_] == '[';
    if (array) ++i_;
    size_t parts = 0;
    auto check = [&](size_t k, size_t bytes) { return count() && k + 1 <= kStrictDepth && bytes <= kStrictKeyBytes; };
    if (!dottedKey(parts, check)) return false;
    if (i_ >= s_.size() || s_[i_] != ']') return false;
    ++i_;
    if (array) {
      if (i_ >= s_.size() || s_[i_] != ']') return false;
      ++i_;
    }
    base = parts;
    return endOfLine();
  }

  // A key/value node at `depth`, its key, "=" and its value.
  bool keyValue(size_t depth) {
    if (!count() || depth > kStrictDepth) return false;
    size_t parts = 0;
    auto check = [&](size_t k, size_t bytes) {
      return count() && depth + k + 1 <= kStrictDepth && bytes <= kStrictKeyBytes;
    };
    if (!dottedKey(parts, check)) return false;
    if (i_ >= s_.size() || s_[i_] != '=') return false;
    ++i_;
    skipSpace();
    return value(depth + parts);
  }

  // A string literal at i_; `bytes` is the length of its text between the delimiters.
  bool stringLiteral(size_t& bytes) {
    const char q = s_[i_];
    const bool basic = q == '"';
    if (s_.substr(i_, 3) == std::string(3, q)) {
      i_ += 3;
      const size_t start = i_;
      for (;;) {
        if (i_ >= s_.size()) return false;
        if (basic && s_[i_] == '\\') {
          i_ += 2;
          continue;
        }
        if (s_.substr(i_, 3) == std::string(3, q)) {
          size_t end = i_ + 3;
          // Up to two quotes right before the closing delimiter belong to the text.
          size_t extra = 0;
          while (extra < 2 && end < s_.size() && s_[end] == q) ++end, ++extra;
          bytes = (i_ + extra) - start;
          i_ = end;
          return true;
        }
        ++i_;
      }
    }
    const size_t start = ++i_;
    while (i_ < s_.size() && s_[i_] != q) {
      if (s_[i_] == '\n') return false;
      if (basic && s_[i_] == '\\') ++i_;
      ++i_;
    }
    if (i_ >= s_.size()) return false;
    bytes = i_ - start;
    ++i_;
    return true;
  }

  // A bare scalar (number, boolean, date or time) up to the next delimiter; a date followed by one space and a
  // time is one scalar.
  bool bareScalar(size_t& bytes) {
    const size_t start = i_;
    auto delimiter = [&](char c) {
      return c == ' ' || c == '\t' || c == ',' || c == ']' || c == '}' || c == '#' || c == '\n' || c == '\r' ||
             c == '[' || c == '{' || c == '=' || c == '"' || c == '\'';
    };
    while (i_ < s_.size() && !delimiter(s_[i_])) ++i_;
    const std::string_view text = s_.substr(start, i_ - start);
    if (text.size() == 10 && isDigit(text[0]) && text[4] == '-' && text[7] == '-' && i_ + 1 < s_.size() &&
        s_[i_] == ' ' && isDigit(s_[i_ + 1])) {
      ++i_;
      while (i_ < s_.size() && !delimiter(s_[i_])) ++i_;
    }
    bytes = i_ - start;
    return bytes > 0;
  }

  struct Frame {
    bool array;  // an array, else an inline table
    size_t depth;
    bool expectElement;  // no element yet, or a comma was just read
    bool any;            // at least one element read
  };

  // A value at `depth`, with the arrays and inline tables it opens walked on an explicit stack.
  bool value(size_t depth) {
    std::vector<Frame> stack;
    bool want_value = true;
    size_t value_depth = depth;
    for (;;) {
      if (want_value) {
        want_value = false;
        if (!count() || value_depth > kStrictDepth) return false;
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '[') {
          ++i_;
          stack.push_back({true, value_depth, true, false});
        } else if (c == '{') {
          ++i_;
          stack.push_back({false, value_depth, true, false});
        } else {
          size_t bytes = 0;
          if (c == '"' || c == '\'') {
            if (!stringLiteral(bytes)) return false;
          } else if (!bareScalar(bytes)) {
            return false;
          }
          if (bytes > kStrictStringBytes) return false;
        }
      }
      if (stack.empty()) return true;
      Frame& f = stack.back();
      skipBlankAndComments();
      if (i_ >= s_.size()) return false;
      if (s_[i_] == (f.array ? ']' : '}')) {
        ++i_;
        stack.pop_back();
        continue;
      }
      if (!f.expectElement) {
        if (s_[i_] != ',') return false;
        ++i_;
        f.expectElement = true;
        continue;
      }
      f.expectElement = false;
      f.any = true;
      if (f.array) {
        want_value = true;
        value_depth = f.depth + 1;
        continue;
      }
      // An inline table's elements are key/value nodes one level below the table.
      const size_t node_depth = f.depth + 1;
      if (!count() || node_depth > kStrictDepth) return false;
      size_t parts = 0;
      auto check = [&](size_t k, size_t bytes) {
        return count() && node_depth + k + 1 <= kStrictDepth && bytes <= kStrictKeyBytes;
      };
      if (!dottedKey(parts, check)) return false;
      if (i_ >= s_.size() || s_[i_] != '=') return false;
      ++i_;
      skipSpace();
      want_value = true;
      value_depth = node_depth + parts;
    }
  }

  std::string_view s_;
  size_t i_ = 0;
  size_t c_ = 0;
};

// The bounded walk of the decoded tree.
bool decodedWithinLimits(const toml::table& top) {
  struct Item {
    const toml::node* node;
    size_t depth;
  };
  std::vector<Item> stack{{&top, 0}};
  size_t counted = 0;
  while (!stack.empty()) {
    const Item it = stack.back();
    stack.pop_back();
    if (++counted > kStrictValues || it.depth > kStrictDepth) return false;
    if (const toml::table* t = it.node->as_table()) {
      for (const auto& [key, v] : *t) {
        if (key.str().size() > kStrictKeyBytes) return false;
        stack.push_back({&v, it.depth + 1});
      }
    } else if (const toml::array* a = it.node->as_array()) {
      for (const toml::node& e : *a) stack.push_back({&e, it.depth + 1});
    } else if (const toml::value<std::string>* s = it.node->as_string()) {
      if (s->get().size() > kStrictStringBytes) return false;
    }
  }
  return true;
}

}  // namespace

base::Result<toml::table> ValidateTOML(std::string_view content) {
  if (content.size() > kStrictInputBytes || !base::utf8::Valid(content)) return kErrInvalidManifest;
  if (!PreScan(content).Run()) return kErrInvalidManifest;
  toml::table table;
  try {
    table = toml::parse(content);
  } catch (const std::exception&) {
    return kErrInvalidManifest;
  }
  if (!decodedWithinLimits(table)) return kErrInvalidManifest;
  return table;
}

}  // namespace tovrik::declarations
