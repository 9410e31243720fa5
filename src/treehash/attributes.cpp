/*
 * Turns attribute text into rules and answers what they say about one path. parseAttributes cuts a
 * file into lines, splits off the pattern and reads each remaining token as an assignment; an
 * attrStack joins the parsed files with a macro table built once in its constructor. resolve then
 * walks files, rules and assignments from last to first, so the first decision found for a name is
 * the one that counts. cleanAction reduces the resulting table to a line-ending action.
 */
#include "treehash/attributes.h"

#include <array>

namespace tovrik::treehash {
namespace {

constexpr int kMaxMacroLevel = 32;
constexpr std::array<std::string_view, 6> kRelevant = {"crlf",  "eol",  "filter",
                                                       "ident", "text", "working-tree-encoding"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// What a one-character escape of a C-quoted name stands for; 0 for any other character.
char SimpleEscape(char e) {
  switch (e) {
    case '"':
    case '\\': return e;
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    default: return 0;
  }
}

attrState Set() { return {true, true, false, ""}; }
attrState Unset() { return {true, false, true, ""}; }

// The attributes decided so far for one path (any name, macros included).
class Decisions {
 public:
  const attrState* find(std::string_view name) const {
    for (const auto& a : list_) {
      if (a.name == name) return &a.state;
    }
    return nullptr;
  }
  void add(const attrAssignment& a) { list_.push_back(a); }
  const std::vector<attrAssignment>& list() const { return list_; }

 private:
  std::vector<attrAssignment> list_;
};

}  // namespace

attrStack::attrStack(std::vector<std::shared_ptr<const attrFile>> files) : files_(std::move(files)) {
  // Entered before the files are read, so a root file's own "[attr]binary" replaces this
  // definition.
  macros_["binary"] = {{"diff", Unset()}, {"merge", Unset()}, {"text", Unset()}};
  for (const auto& f : files_) {
    for (const auto& r : f->rules) {
      // Files come lowest precedence first, so the last definition of a name stays. The table is
      // complete before any path is resolved, which lets a rule use a macro that a later file
      // defines.
      if (!r.pattern && !r.macro.empty()) macros_[r.macro] = r.assignments;
    }
  }
}

attrTable attrStack::resolve(std::string_view path) const {
  Decisions decided;
  // Reads a list from its end, so in "text -text" the later token decides. With "binary text",
  // text is decided as set first and the "-text" from the macro's body is then skipped.
  auto apply = [&](auto&& self, const std::vector<attrAssignment>& list, int level) -> void {
    if (level > kMaxMacroLevel) return;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (decided.find(it->name) != nullptr) continue;
      // Recorded before the macro is expanded: in "[attr]self self text" the inner self is found
      // decided and skipped, so the recursion ends there.
      decided.add(*it);
      // Only a set macro expands; "-binary" and "!binary" decide the name binary and leave text
      // alone.
      if (it->state.set) {
        auto m = macros_.find(it->name);
        if (m != macros_.end()) self(self, m->second, level + 1);
      }
    }
  };
  for (auto f = files_.rbegin(); f != files_.rend(); ++f) {
    const auto& rules = (*f)->rules;
    for (auto r = rules.rbegin(); r != rules.rend(); ++r) {
      if (!r->pattern || r->assignments.empty()) continue;
      if (r->pattern->matches(path, false)) apply(apply, r->assignments, 0);
    }
  }
  attrTable out;
  for (const auto& a : decided.list()) {
    for (auto name : kRelevant) {
      if (a.name == name) out.emplace(a.name, a.state);
    }
  }
  return out;
}

unquoted unquoteC(std::string_view q) {
  unquoted u;
  if (q.empty() || q.front() != '"') return u;
  size_t i = 1;
  while (i < q.size()) {
    char c = q[i];
    if (c == '"') {
      u.rest = q.substr(i + 1);
      u.ok = true;
      return u;
    }
    if (c != '\\') {
      u.text.push_back(c);
      ++i;
      continue;
    }
    if (++i >= q.size()) return unquoted{};
    char e = q[i];
    if (const char simple = SimpleEscape(e); simple != 0) {
      u.text.push_back(simple);
      ++i;
      continue;
    }
    // Three octal digits, the first at most 3 so that the value fits a byte: "\101" gives 1<<6 |
    // 0<<3 | 1 = 65, the letter A, while "\400" is refused.
    if (e >= '0' && e <= '3' && i + 2 < q.size() && q[i + 1] >= '0' && q[i + 1] <= '7' && q[i + 2] >= '0' &&
        q[i + 2] <= '7') {
      u.text.push_back(static_cast<char>(((e - '0') << 6) | ((q[i + 1] - '0') << 3) | (q[i + 2] - '0')));
      i += 3;
      continue;
    }
    return unquoted{};
  }
  return unquoted{};  // no closing quote
}

splitPattern splitAttributePattern(std::string_view line) {
  if (!line.empty() && line.front() == '"') {
    unquoted u = unquoteC(line);
    if (u.ok) return {std::move(u.text), u.rest, true};
  }
  size_t i = 0;
  while (i < line.size() && !IsBlank(line[i])) ++i;
  return {std::string(line.substr(0, i)), i < line.size() ? line.substr(i + 1) : std::string_view(), true};
}

std::optional<attrAssignment> parseAssignment(std::string_view token) {
  attrAssignment a;
  // The prefixes are tested before "=", so "-a=b" unsets an attribute named "a=b". A value starts
  // after the first "=": "z=1=2" gives z the value "1=2".
  if (!token.empty() && token.front() == '-') {
    a.name = std::string(token.substr(1));
    a.state = Unset();
  } else if (!token.empty() && token.front() == '!') {
    a.name = std::string(token.substr(1));
    // Decided with neither flag: resolve records the name, so a rule of lower precedence can no
    // longer set it.
    a.state.decided = true;
  } else if (size_t eq = token.find('='); eq != std::string_view::npos) {
    a.name = std::string(token.substr(0, eq));
    a.state.decided = true;
    a.state.value = std::string(token.substr(eq + 1));
  } else {
    a.name = std::string(token);
    a.state = Set();
  }
  if (a.name.empty()) return std::nullopt;
  return a;
}

attrFile parseAttributes(std::string_view content, std::string_view base, bool isRoot) {
  attrFile file;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t nl = content.find('\n', pos);
    size_t end = nl == std::string_view::npos ? content.size() : nl;
    std::string_view line = content.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    splitPattern sp = splitAttributePattern(line);
    if (sp.pattern.empty()) continue;
    attrRule rule;
    constexpr std::string_view kMacro = "[attr]";
    if (sp.pattern.compare(0, kMacro.size(), kMacro) == 0) {
      if (!isRoot) continue;
      rule.macro = sp.pattern.substr(kMacro.size());
      if (rule.macro.empty()) continue;
    } else {
      auto p = parsePathPattern(sp.pattern, base, false);
      if (!p || p->pattern.empty()) continue;
      rule.pattern = std::move(*p);
    }
    std::string_view rest = sp.rest;
    size_t i = 0;
    while (i < rest.size()) {
      while (i < rest.size() && IsBlank(rest[i])) ++i;
      size_t s = i;
      while (i < rest.size() && !IsBlank(rest[i])) ++i;
      if (i > s) {
        if (auto a = parseAssignment(rest.substr(s, i - s))) rule.assignments.push_back(std::move(*a));
      }
    }
    // A rule without assignments is kept too: a bare macro line still replaces an earlier
    // definition with an empty one, while resolve skips a bare pattern.
    file.rules.push_back(std::move(rule));
  }
  return file;
}

namespace {

// One attribute read as `text` is: set normalises, unset does nothing, "auto" is automatic, "input" normalises;
// anything else leaves the decision to the next attribute.
std::optional<crlfAction> TextLike(const attrTable& t, std::string_view name) {
  auto it = t.find(name);
  if (it == t.end() || !it->second.decided) return std::nullopt;
  const attrState& s = it->second;
  if (s.set) return crlfAction::normalize;
  if (s.unset) return crlfAction::none;
  if (s.value == "auto") return crlfAction::automatic;
  if (s.value == "input") return crlfAction::normalize;
  return std::nullopt;
}

}  // namespace

// "eol" counts only when neither "text" nor "crlf" gave an answer: "-text eol=lf" is none, while
// "text=odd crlf=odd eol=lf" normalises.
crlfAction cleanAction(const attrTable& table) {
  if (auto a = TextLike(table, "text")) return *a;
  if (auto a = TextLike(table, "crlf")) return *a;
  auto it = table.find("eol");
  if (it != table.end() && it->second.decided && !it->second.set && !it->second.unset &&
      (it->second.value == "lf" || it->second.value == "crlf")) {
    return crlfAction::normalize;
  }
  return crlfAction::none;
}

}  // namespace tovrik::treehash
