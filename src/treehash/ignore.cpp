/*
 * Turns the text of ignore files into patterns and answers whether those patterns exclude a path.
 * parseIgnore cuts the content into lines and hands the usable ones to parsePathPattern, which
 * strips the markers, fills the fields and lets ShapeOf choose the cheapest comparison. The
 * matching code relies on that choice, so the form has to agree with the stored pattern. An
 * ignoreStack chains such lists through shared constant layers and searches from the newest rule
 * back to the oldest, stopping at the first hit.
 */
#include "treehash/ignore.h"

#include "treehash/wildmatch.h"

namespace tovrik::treehash {

namespace {

bool HasGlob(std::string_view s) { return s.find_first_of("*?[\\") != std::string_view::npos; }

// Reads pattern and noDir, so both must be set before the call. A backslash counts as a glob
// character: an escaped name goes to wildmatch, because a plain comparison would see the backslash
// itself.
gitPattern::shape ShapeOf(const gitPattern& p) {
  std::string_view pat = p.pattern;
  if (!p.noDir && !pat.empty() && pat.front() == '/') pat.remove_prefix(1);
  if (!HasGlob(pat)) return gitPattern::shape::kLiteral;
  if (p.noDir && pat == "*") return gitPattern::shape::kAny;
  if (p.noDir && pat.size() > 1 && pat.front() == '*' && !HasGlob(pat.substr(1))) return gitPattern::shape::kSuffix;
  return gitPattern::shape::kGeneric;
}

}  // namespace

namespace {

std::string_view LastComponent(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool gitPattern::matches(std::string_view path, bool isDirectory) const {
  return matches(path, LastComponent(path), isDirectory);
}

bool gitPattern::matches(std::string_view path, std::string_view last, bool isDirectory) const {
  if (mustDir && !isDirectory) return false;
  if (noDir) {
    switch (form) {
      case shape::kLiteral: return last == pattern;
      case shape::kAny: return true;
      case shape::kSuffix:
        // For "*.o" the suffix is 2 bytes long, so "main.o" is compared from offset 4. The length
        // test comes first because a shorter name would make the subtraction wrap around.
        return last.size() >= pattern.size() - 1 &&
               last.substr(last.size() - (pattern.size() - 1)) == std::string_view(pattern).substr(1);
      case shape::kGeneric: break;
    }
    return wildmatch(pattern, last, false);
  }
  std::string_view pat = pattern;
  if (!pat.empty() && pat.front() == '/') pat.remove_prefix(1);
  if (!base.empty()) {
    // The byte after the base must be a slash: base "a/b" accepts "a/b/c" and leaves "c", but
    // refuses "a/bc".
    if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0 || path[base.size()] != '/') {
      return false;
    }
    path.remove_prefix(base.size() + 1);
  }
  if (form == shape::kLiteral) return path == pat;
  return wildmatch(pat, path, true);
}

std::optional<gitPattern> parsePathPattern(std::string_view text, std::string_view base, bool forIgnore) {
  gitPattern p;
  if (!text.empty() && text.front() == '!') {
    if (!forIgnore) return std::nullopt;
    p.negative = true;
    text.remove_prefix(1);
  }
  if (!text.empty() && text.back() == '/') {
    p.mustDir = true;
    text.remove_suffix(1);
  }
  // Looked up after the trailing slash is gone, so "build/" still matches at any depth, while
  // "/build" keeps its slash and is anchored to the base.
  p.noDir = text.find('/') == std::string_view::npos;
  p.pattern = std::string(text);
  p.base = std::string(base);
  p.form = ShapeOf(p);
  return p;
}

namespace {

// Cuts a run of spaces that reaches the end of the line; a backslash makes the byte after it literal, so an
// escaped space stays.
std::string_view TrimUnescapedTrailingSpaces(std::string_view line) {
  size_t cut = std::string_view::npos;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == ' ') {
      if (cut == std::string_view::npos) cut = i;
      continue;
    }
    cut = std::string_view::npos;
    if (c == '\\') ++i;
  }
  return cut == std::string_view::npos ? line : line.substr(0, cut);
}

}  // namespace

std::vector<gitPattern> parseIgnore(std::string_view content, std::string_view base) {
  std::vector<gitPattern> out;
  if (content.size() >= 3 && content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.remove_prefix(3);
  size_t pos = 0;
  while (pos < content.size()) {
    size_t nl = content.find('\n', pos);
    size_t end = nl == std::string_view::npos ? content.size() : nl;
    std::string_view line = content.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    line = TrimUnescapedTrailingSpaces(line);
    if (line.empty()) continue;
    auto p = parsePathPattern(line, base, true);
    // Lines such as "!" or "/" have nothing left once their markers are stripped and are dropped.
    if (p && !p->pattern.empty()) out.push_back(std::move(*p));
  }
  return out;
}

ignoreStack ignoreStack::with(std::vector<gitPattern> patterns) const {
  if (patterns.empty()) return *this;
  ignoreStack s;
  s.top_ = std::make_shared<const Layer>(Layer{std::move(patterns), top_});
  return s;
}

bool ignoreStack::excluded(std::string_view path, bool isDirectory) const {
  std::string_view last = LastComponent(path);
  for (const Layer* l = top_.get(); l != nullptr; l = l->below.get()) {
    for (auto it = l->patterns.rbegin(); it != l->patterns.rend(); ++it) {
      // With "*.log" followed by "!keep.log", the walk meets the negative rule first and
      // "keep.log" stays included.
      if (it->matches(path, last, isDirectory)) return !it->negative;
    }
  }
  return false;
}

}  // namespace tovrik::treehash
