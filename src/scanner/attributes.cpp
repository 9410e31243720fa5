/*
 * Turns .gitattributes text into ordered rules and folds the rules that match a path into one
 * overrides record. Parse splits a line with attributeFields, compiles its glob through
 * translateGlob and encodes its assignments; a malformed line becomes a warning and parsing goes
 * on. Resolver walks the rules in order, expands macros through Expander and MacroTable, and lets
 * later assignments overwrite earlier ones. The free resolve functions build the macro table on
 * every call, while attributeResolver builds it once and expands rules ahead of time. Tables and
 * expansions point into the rules, so the rules must outlive them and stay in place.
 */
#include "scanner/attributes.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "base/context.h"
#include "base/path.h"
#include "base/quote.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "vexalang/lookups.h"

namespace tovrik::scanner {

namespace {

constexpr std::string_view kAttrPrefix = "[attr]";
constexpr std::string_view kLanguageAttr = "linguist-language";
constexpr std::string_view kLinguistPrefix = "linguist-";
// Names that pass without an "unsupported attribute" warning. An unlisted linguist-* name is still
// stored in its rule, only with the warning.
constexpr std::string_view kKnownLinguist[] = {"linguist-language", "linguist-vendored", "linguist-generated",
                                               "linguist-detectable", "linguist-documentation"};
// Must cover every name Resolver::Apply acts on: attributeResolver drops other names from its
// prepared expansions, so a name handled there but absent here would resolve differently through
// the two routes.
constexpr std::string_view kTraced[] = {"filter",
                                        "linguist-language",
                                        "linguist-vendored",
                                        "linguist-generated",
                                        "linguist-detectable",
                                        "linguist-documentation"};
// Cancellation is checked once per this many rules and expanded assignments.
constexpr size_t kCheckEvery = 64;

std::string LineWarning(int64_t line, std::string_view text) {
  return "line " + std::to_string(line) + ": " + std::string(text);
}

// Characters that need a backslash to stand for themselves outside a bracket class. "-" is absent
// because it is special only inside one.
bool IsRegexMeta(char c) {
  switch (c) {
    case '\\':
    case '.':
    case '+':
    case '*':
    case '?':
    case '(':
    case ')':
    case '|':
    case '[':
    case ']':
    case '{':
    case '}':
    case '^':
    case '$': return true;
    default: return false;
  }
}

// Takes one character, possibly several bytes long. Multi-byte characters go in unescaped, since
// every metacharacter is a single ASCII byte.
void AppendLiteral(std::string& out, std::string_view ch) {
  if (ch.size() == 1 && IsRegexMeta(ch[0])) out.push_back('\\');
  out.append(ch);
}

// Unquotes a double-quoted literal with backslash escapes (the text includes both quotes). False on bad syntax.
bool UnquoteDouble(std::string_view q, std::string* out) {
  // The length test comes first so that a lone quote, which is both front and back, cannot make
  // size() - 2 wrap around.
  if (q.size() < 2 || q.front() != '"' || q.back() != '"') return false;
  std::string_view in = q.substr(1, q.size() - 2);
  out->clear();
  size_t i = 0;
  while (i < in.size()) {
    const char c = in[i];
    // A bare quote or a raw newline may not appear inside the literal; both have to be written as
    // escapes.
    if (c == '"' || c == '\n') return false;
    if (static_cast<unsigned char>(c) >= base::utf8::kRuneSelf) {
      const base::utf8::Decoded d = base::utf8::DecodeRune(in.substr(i));
      base::utf8::AppendRune(out, d.rune);
      i += static_cast<size_t>(d.width);
      continue;
    }
    if (c != '\\') {
      out->push_back(c);
      ++i;
      continue;
    }
    // Step past the backslash first: AppendGoEscape starts at the character after it and moves i
    // itself, so the loop resumes wherever it stopped.
    ++i;
    if (!base::AppendGoEscape(in, &i, out)) return false;
  }
  return true;
}

// The stored value of one field, before the language lookup.
assignment EncodeField(std::string_view field) {
  char prefix = 0;
  // At most one prefix character is taken off: "-text" gives name "text", while "--text" gives
  // name "-text".
  if (!field.empty() && (field[0] == '-' || field[0] == '!')) {
    prefix = field[0];
    field.remove_prefix(1);
  }
  assignment a;
  const base::CutResult cut = base::Cut(field, "=");
  a.name = std::string(cut.before);
  // An explicit "=" wins over the prefix, so "-a=x" stores "x". "a=" stores the empty marker
  // instead of "", because "" already means unspecified.
  if (cut.found) {
    a.value = cut.after.empty() ? std::string(kAttributeEmptyValue) : std::string(cut.after);
  } else if (prefix == '-') {
    a.value = "false";
  } else if (prefix == '!') {
    a.value = "";
  } else {
    a.value = "true";
  }
  // Turning the language off has to mean "no override". Left as "false", the value would be looked
  // up as a language alias and end as an unknown language.
  if (a.name == kLanguageAttr && prefix == '-') a.value.clear();
  return a;
}

// Returns whatever could be accepted: a faulty line adds a warning and is skipped, and only an
// exhausted budget ends the loop early.
parsedAttributes Parse(std::string_view file_path, std::string_view source_path, std::string_view content,
                       int64_t budget) {
  parsedAttributes out;
  std::string scope = base::path::Dir(file_path);
  // A file at the root has directory ".", which becomes the empty scope that Resolver::Run takes
  // as covering every path. "src/.gitattributes" gives "src".
  if (scope == ".") scope.clear();
  const std::string source(source_path);
  int64_t line_no = 0;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    std::string_view raw = content.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    // Without a final newline the last line runs to the end of the content; with one, pos lands on
    // content.size() and no extra empty line is counted.
    pos = end == std::string_view::npos ? content.size() : end + 1;
    // Counted before any skip, so blank lines and comments keep later warnings and assignment
    // lines aligned with the file.
    ++line_no;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string_view line = base::unicode::TrimSpace(raw);
    if (line.empty() || line[0] == '#') continue;

    auto fields_or = attributeFields(line);
    if (!fields_or.ok()) {
      out.warnings.push_back(LineWarning(line_no, fields_or.error().message()));
      continue;
    }
    std::vector<std::string> fields = std::move(fields_or).value();
    if (fields.empty()) continue;
    // Tested before the field count, so a lone "!foo" still warns. The test sees the unquoted
    // text, so a quoted pattern starting with "!" is refused too.
    if (base::HasPrefix(fields[0], "!")) {
      out.warnings.push_back(LineWarning(line_no, "negative patterns are not allowed by Git attributes"));
      continue;
    }
    // A pattern without attributes sets nothing. Dropping it here keeps the values of every stored
    // rule non-empty.
    if (fields.size() == 1) continue;

    attributeRule rule;
    rule.scope = scope;
    std::string_view pattern = fields[0];
    if (base::HasPrefix(pattern, kAttrPrefix)) {
      if (!scope.empty()) {
        out.warnings.push_back(LineWarning(line_no, "attribute macros are only valid in root .gitattributes"));
        continue;
      }
      rule.definesMacro = true;
      rule.macro = std::string(pattern.substr(kAttrPrefix.size()));
      // A macro line has no path pattern, so "*" stands in to let it pass through the same compile
      // step. Resolver::Run skips macro definitions before it matches anything.
      pattern = "*";
      rule.basename = true;
    } else {
      // A pattern ending in "/" names a directory; it is dropped without a warning, since
      // resolution works on file paths.
      if (base::HasSuffix(pattern, "/")) continue;
      // Decided before the leading "/" is removed: "/a.txt" must stay tied to the scope directory,
      // whereas "a.txt" matches at any depth below it. Swapping these two lines would make both
      // behave alike.
      rule.basename = !base::ContainsByte(pattern, '/');
      pattern = base::TrimPrefix(pattern, "/");
    }
    auto compiled = compileGlob(pattern);
    if (!compiled.ok()) {
      out.warnings.push_back(LineWarning(line_no, compiled.error().message()));
      continue;
    }
    rule.pattern = std::move(compiled).value();

    for (size_t i = 1; i < fields.size(); ++i) {
      assignment a = EncodeField(fields[i]);
      a.source = source;
      a.line = line_no;
      if (a.name == kLanguageAttr) {
        // An empty value means the language is unspecified, so it skips the lookup and later
        // clears an override set by an earlier rule.
        if (!a.value.empty()) {
          if (auto lang = vexalang::GetLanguageByAlias(a.value)) {
            a.value = std::string(*lang);
          } else {
            // The warning has to be built while the value still holds the alias as written; the
            // next line overwrites it with the marker.
            out.warnings.push_back(LineWarning(line_no, "unknown language alias " + a.value));
            a.value = std::string(kAttributeUnknownLanguage);
          }
        }
      } else if (base::HasPrefix(a.name, kLinguistPrefix) &&
                 std::find(std::begin(kKnownLinguist), std::end(kKnownLinguist), a.name) == std::end(kKnownLinguist)) {
        out.warnings.push_back(LineWarning(line_no, "unsupported attribute " + a.name));
      }
      rule.values.push_back(std::move(a));
    }

    // Checked only when a rule is ready to store, so comments and rejected lines cost no budget.
    // With a budget of 2, a file of two rules is not exceeded; a third acceptable rule sets the
    // flag and ends parsing.
    if (static_cast<int64_t>(out.rules.size()) >= budget) {
      out.exceeded = true;
      return out;
    }
    out.rules.push_back(std::move(rule));
  }
  return out;
}

// The built-in macro "binary".
const std::vector<assignment>& BinaryMacro() {
  // A function-local static, initialised once even under concurrent calls, so MacroTable can keep
  // a pointer to it for any length of time.
  static const std::vector<assignment> kBinary = {{"diff", "false", "", 0},
                                                  {"merge", "false", "", 0},
                                                  {"text", "false", "", 0}};
  return kBinary;
}

// Absent, false or true as overrides defines them. The empty marker counts as true, so
// "linguist-vendored=" reads like "linguist-vendored".
std::optional<bool> TriState(const std::string& value) {
  if (value.empty()) return std::nullopt;
  return value != "false";
}

// Turns internal markers into display words so that they never reach an explanation; other values
// pass through unchanged.
std::string TraceValue(const std::string& value) {
  if (value.empty()) return "unset";
  if (value == kAttributeEmptyValue) return "true";
  if (value == kAttributeUnknownLanguage) return "unknown";
  return value;
}

using RuleLists = std::vector<const std::vector<attributeRule>*>;

// The macros of rule lists: the built-in "binary" first, then every definition in list order, a later one of the
// same name replacing the earlier one's values in place.
class MacroTable {
 public:
  // Keeps views of macro names and pointers to their values, not copies, so the lists must stay
  // unchanged while the table is in use. A file that defines "binary" itself replaces the
  // built-in, because that entry is found like any other.
  explicit MacroTable(const RuleLists& lists) {
    entries_.push_back({"binary", &BinaryMacro()});
    for (const auto* list : lists) {
      for (const attributeRule& rule : *list) {
        if (!rule.definesMacro || rule.macro.empty()) continue;
        const size_t at = Find(rule.macro);
        if (at != kNone) {
          // Only the pointer changes, so the macro keeps its index and the table holds one entry
          // per name.
          entries_[at].second = &rule.values;
        } else {
          entries_.push_back({rule.macro, &rule.values});
        }
      }
    }
  }
  static constexpr size_t kNone = static_cast<size_t>(-1);
  size_t Find(std::string_view name) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].first == name) return i;
    }
    return kNone;
  }
  size_t size() const { return entries_.size(); }
  const std::vector<assignment>& values(size_t i) const { return *entries_[i].second; }

 private:
  std::vector<std::pair<std::string_view, const std::vector<assignment>*>> entries_;
};

// One matched rule's assignments with macros expanded depth first (a macro is not entered again inside its own
// expansion), at most kAttributeExpandedMax of them. The only error is the context's.
class Expander {
 public:
  Expander(const base::Context& ctx, const MacroTable& macros) : ctx_(ctx), macros_(macros) {}

  base::Error Run(const std::vector<assignment>& values, std::vector<const assignment*>& out) {
    // Both the output and the in-progress flags start afresh for each rule; total_ carries on, so
    // cancellation checks are spaced across rules, not restarted with each.
    out.clear();
    expanding_.assign(macros_.size(), 0);
    return Expand(values, 0, out);
  }

 private:
  base::Error Expand(const std::vector<assignment>& values, int depth, std::vector<const assignment*>& out) {
    for (const assignment& a : values) {
      // Reaching the cap is not an error: the expansion is cut off and what was collected is used.
      // It also bounds macros that name each other repeatedly, whose expansion could otherwise
      // grow exponentially.
      if (out.size() >= kAttributeExpandedMax) return base::Error();
      // The assignment goes in ahead of its macro's contents, and order decides the outcome. With
      // "[attr]v linguist-vendored", the rule "*.c v -linguist-vendored" expands to v, vendored
      // true, vendored false, and ends false.
      out.push_back(&a);
      if (++total_ % kCheckEvery == 0 && ctx_.Done()) return ctx_.Err();
      // Only a plain name opens a macro: "binary" expands, while "-binary", "!binary" and
      // "binary=x" remain ordinary assignments.
      if (a.value != "true" || depth >= kAttributeMacroDepth) continue;
      const size_t m = macros_.Find(a.name);
      if (m == MacroTable::kNone || expanding_[m] != 0) continue;
      expanding_[m] = 1;
      base::Error err = Expand(macros_.values(m), depth + 1, out);
      // Cleared on the way out so that the same macro may expand again as a sibling; only entering
      // it inside its own expansion is blocked.
      expanding_[m] = 0;
      TOVRIK_RETURN_IF_ERROR(err);
    }
    return base::Error();
  }

  const base::Context& ctx_;
  const MacroTable& macros_;
  std::vector<char> expanding_;
  size_t total_ = 0;
};

// Applies matched rules' assignments to one path's record (and its trace).
class Resolver {
 public:
  Resolver(const base::Context& ctx, bool trace) : ctx_(ctx), trace_(trace) {}

  // `ready`, when given, holds each rule's expansion (in list order, one slot per rule; a slot left empty is
  // expanded here), kept to the assignments a record holds (Apply ignores every other).
  base::Error Run(std::string_view path, const RuleLists& lists, const MacroTable& macros,
                  const std::vector<std::optional<std::vector<const assignment*>>>* ready) {
    Expander expander(ctx_, macros);
    const size_t slash = path.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t seen = 0;
    size_t ordinal = 0;
    for (const auto* list : lists) {
      for (const attributeRule& rule : *list) {
        // Advances for skipped rules and macro definitions as well, because `ready` has a slot for
        // every rule and the index must stay in step.
        const size_t at = ordinal++;
        if (++seen % kCheckEvery == 0 && ctx_.Done()) return ctx_.Err();
        if (rule.definesMacro || !rule.pattern) continue;
        std::string_view rel = path;
        if (!rule.scope.empty()) {
          // The path must continue with "/" right after the scope: for scope "src", "src/a.c"
          // matches as "a.c", but "srcs/a.c" is rejected. The length test comes first so that the
          // index is in range.
          if (path.size() <= rule.scope.size() || !base::HasPrefix(path, rule.scope) ||
              path[rule.scope.size()] != '/') {
            continue;
          }
          rel = path.substr(rule.scope.size() + 1);
        }
        // A rule whose expansion sets nothing a record holds needs no match.
        if (ready != nullptr && (*ready)[at] && (*ready)[at]->empty()) continue;
        const std::string_view subject = rule.basename ? base : rel;
        if (!rule.pattern->Match(subject)) continue;
        const std::vector<const assignment*>* expanded = nullptr;
        if (ready != nullptr && (*ready)[at]) {
          expanded = &*(*ready)[at];
        } else {
          TOVRIK_RETURN_IF_ERROR(expander.Run(rule.values, expanded_));
          expanded = &expanded_;
        }
        for (const assignment* a : *expanded) Apply(*a);
      }
    }
    // A last check, so that a cancellation between the periodic ones yields the error and not a
    // record.
    if (ctx_.Done()) return ctx_.Err();
    return base::Error();
  }

  overrides attrs;
  std::vector<tracedOverride> rows;

 private:
  // Each assignment overwrites the whole field, so the last one wins and an unspecified value
  // resets what earlier rules set.
  void Apply(const assignment& a) {
    const std::string& n = a.name;
    if (n == "filter") {
      // Any other filter value, including unset, turns the flag off again.
      attrs.lfsTracked = a.value == "lfs";
    } else if (n == kLanguageAttr) {
      attrs.languageSet = !a.value.empty();
      attrs.language = a.value == kAttributeUnknownLanguage ? std::string() : a.value;
    } else if (n == "linguist-vendored") {
      attrs.vendored = TriState(a.value);
    } else if (n == "linguist-generated") {
      attrs.generated = TriState(a.value);
    } else if (n == "linguist-detectable") {
      attrs.detectable = TriState(a.value);
    } else if (n == "linguist-documentation") {
      attrs.documentation = TriState(a.value);
    } else {
      return;
    }
    if (!trace_) return;
    tracedOverride row;
    row.Attribute = n;
    row.Value = TraceValue(a.value);
    // Built-in macro assignments carry no source or line, so they have no place in a file to point
    // to.
    if (!a.source.empty() && a.line > 0) {
      row.Source = a.source;
      row.Line = a.line;
      row.Provenance = "retained";
    } else {
      row.Provenance = "unavailable";
    }
    // One row per attribute: a later assignment replaces the row along with its source, so the
    // trace shows the assignment that decided the result.
    for (tracedOverride& existing : rows) {
      if (existing.Attribute == n) {
        existing = std::move(row);
        return;
      }
    }
    rows.push_back(std::move(row));
  }

  const base::Context& ctx_;
  const bool trace_;
  std::vector<const assignment*> expanded_;
};

// Moves the results out of the resolver, which must not be used afterwards. Attribute names are
// unique among the rows, so the sorted order is fully determined.
resolvedAttributes Finished(Resolver& r, bool trace) {
  resolvedAttributes out;
  out.attrs = std::move(r.attrs);
  if (trace) {
    out.trace = std::move(r.rows);
    std::sort(out.trace.begin(), out.trace.end(),
              [](const tracedOverride& a, const tracedOverride& b) { return a.Attribute < b.Attribute; });
  }
  return out;
}

base::Result<resolvedAttributes> Resolve(const base::Context& ctx, std::string_view path, const RuleLists& lists,
                                         bool trace) {
  if (ctx.Done()) return ctx.Err();
  Resolver r(ctx, trace);
  // The temporary macro table lives until Run returns, which is long enough: the record and the
  // rows hold copies, not pointers into it.
  TOVRIK_RETURN_IF_ERROR(r.Run(path, lists, MacroTable(lists), nullptr));
  return Finished(r, trace);
}

// Collects addresses only, so `sets` must outlive the returned lists.
RuleLists ListsOf(const std::vector<std::vector<attributeRule>>& sets) {
  RuleLists lists;
  lists.reserve(sets.size());
  for (const auto& s : sets) lists.push_back(&s);
  return lists;
}

}  // namespace

// For example, `"a b.txt" linguist-vendored` gives "a b.txt" and "linguist-vendored". Quoting is
// recognised only at the very start of the line; later fields split on white space alone.
base::Result<std::vector<std::string>> attributeFields(std::string_view line) {
  std::vector<std::string> fields;
  if (line.empty() || line[0] != '"') {
    for (std::string_view f : base::unicode::Fields(line)) fields.emplace_back(f);
    return fields;
  }
  size_t close = std::string_view::npos;
  for (size_t i = 1; i < line.size(); ++i) {
    // The character after a backslash is passed over, so an escaped quote does not end the
    // pattern.
    if (line[i] == '\\') {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      close = i;
      break;
    }
  }
  if (close == std::string_view::npos) return base::NewError("unterminated quoted pattern");
  std::string unquoted;
  if (!UnquoteDouble(line.substr(0, close + 1), &unquoted)) {
    return base::NewError("invalid quoted pattern: invalid syntax");
  }
  fields.push_back(std::move(unquoted));
  // Splitting starts right after the closing quote, so text attached to it, as in `"a"b`, becomes
  // a field of its own.
  for (std::string_view f : base::unicode::Fields(line.substr(close + 1))) fields.emplace_back(f);
  return fields;
}

base::Result<std::string> translateGlob(std::string_view p) {
  std::string out = "^";
  size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    if (c == '*') {
      // A run of two or more stars is one double star, as Git reads it ("***" is "**").
      size_t end = i + 1;
      while (end < p.size() && p[end] == '*') ++end;
      if (end - i >= 2) {
        const bool at_start = i == 0 || p[i - 1] == '/';
        if (at_start && end < p.size() && p[end] == '/') {
          out += "(?:.*/)?";
          i = end + 1;
        } else if (at_start && end == p.size()) {
          out += ".*";
          i = end;
        } else {
          out += "[^/]*";
          i = end;
        }
      } else {
        out += "[^/]*";
        i += 1;
      }
    } else if (c == '?') {
      out += "[^/]";
      i += 1;
    } else if (c == '[') {
      const size_t close = p.find(']', i + 1);
      // The first "]" after the bracket always closes the class, so an empty class, or one meant
      // to begin with "]", is refused.
      if (close == std::string_view::npos || close == i + 1) {
        return base::NewError("invalid bracket class in pattern");
      }
      std::string_view content = p.substr(i + 1, close - i - 1);
      // Refusing "[" keeps out nested forms such as "[[:alpha:]]", and refusing "/" keeps a class
      // from matching a separator.
      if (base::ContainsByte(content, '/') || base::ContainsByte(content, '[')) {
        return base::NewError("unsupported bracket class in pattern");
      }
      if (content[0] == '!' || content[0] == '^') {
        // "/" joins the excluded characters so that a negated class cannot cross a directory:
        // "[!ab]" becomes "[^/ab]".
        out += "[^/";
        out.append(content.substr(1));
        out += "]";
      } else {
        out += "[";
        out.append(content);
        out += "]";
      }
      i = close + 1;
    } else if (c == '\\') {
      if (i + 1 < p.size()) {
        // Decodes a whole character so that an escaped multi-byte one is not split. A backslash at
        // the very end, handled below, matches itself.
        const base::utf8::Decoded d = base::utf8::DecodeRune(p.substr(i + 1));
        const size_t w = static_cast<size_t>(d.width);
        AppendLiteral(out, p.substr(i + 1, w));
        i += 1 + w;
      } else {
        out += "\\\\";
        i += 1;
      }
    } else {
      AppendLiteral(out, p.substr(i, 1));
      i += 1;
    }
  }
  out += "$";
  return out;
}

// Class contents are copied as written, so an expression the engine refuses shows up here, and
// Parse reports it as a warning.
base::Result<base::Regex> compileGlob(std::string_view pattern) {
  TOVRIK_ASSIGN_OR_RETURN(std::string expr, translateGlob(pattern));
  return base::Regex::Compile(expr);
}

parsedAttributes parseAttributesBoundedFrom(std::string_view file_path, std::string_view source_path,
                                            std::string_view content, int64_t budget) {
  return Parse(file_path, source_path, content, budget);
}

parsedAttributes parseGitAttributesBoundedFrom(std::string_view file_path, std::string_view source_path,
                                               std::string_view content, int64_t budget) {
  std::vector<std::string> quoted;
  std::string blanked;
  blanked.reserve(content.size());
  int64_t line_no = 0;
  size_t pos = 0;
  bool any = false;
  for (;;) {
    const size_t end = content.find('\n', pos);
    const std::string_view line =
        content.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    ++line_no;
    // Trims as Parse does, so an indented quoted line is caught as well.
    if (base::HasPrefix(base::unicode::TrimSpace(line), "\"")) {
      quoted.push_back(LineWarning(line_no, "quoted pattern ignored to match Linguist 9.7.0"));
      any = true;
    } else {
      blanked.append(line);
    }
    if (end == std::string_view::npos) break;
    // The newline is kept even for a blanked line; without it, line numbers in Parse's warnings
    // and assignments would shift.
    blanked.push_back('\n');
    pos = end + 1;
  }
  parsedAttributes out = Parse(file_path, source_path, any ? std::string_view(blanked) : content, budget);
  if (!quoted.empty()) {
    quoted.insert(quoted.end(), std::make_move_iterator(out.warnings.begin()),
                  std::make_move_iterator(out.warnings.end()));
    out.warnings = std::move(quoted);
  }
  return out;
}

base::Result<resolvedAttributes> resolveAttributeRuleSets(const base::Context& ctx, std::string_view path,
                                                          const std::vector<std::vector<attributeRule>>& sets,
                                                          bool trace) {
  return Resolve(ctx, path, ListsOf(sets), trace);
}

base::Result<overrides> resolveAttributeRuleSetsContext(const base::Context& ctx, std::string_view path,
                                                        const std::vector<std::vector<attributeRule>>& sets) {
  TOVRIK_ASSIGN_OR_RETURN(resolvedAttributes r, Resolve(ctx, path, ListsOf(sets), false));
  // The explicit move is needed because a member of a local is not moved implicitly on return.
  return std::move(r.attrs);
}

base::Result<resolvedAttributes> resolveAttributeRuleSetsTraceContext(
    const base::Context& ctx, std::string_view path, const std::vector<std::vector<attributeRule>>& sets) {
  return Resolve(ctx, path, ListsOf(sets), true);
}

base::Result<overrides> resolveAttributesContext(const base::Context& ctx, std::string_view path,
                                                 const std::vector<attributeRule>& rules) {
  TOVRIK_ASSIGN_OR_RETURN(resolvedAttributes r, Resolve(ctx, path, RuleLists{&rules}, false));
  return std::move(r.attrs);
}

base::Result<resolvedAttributes> resolveAttributesTraceContext(const base::Context& ctx, std::string_view path,
                                                               const std::vector<attributeRule>& rules) {
  return Resolve(ctx, path, RuleLists{&rules}, true);
}

// `lists` must stay declared before `macros`, whose construction reads it. Both refer to the
// resolver's own rules_, so that vector may not change afterwards.
struct attributeResolver::Prepared {
  explicit Prepared(const std::vector<attributeRule>& rules) : lists{&rules}, macros(lists) {}
  RuleLists lists;
  MacroTable macros;
  std::vector<std::optional<std::vector<const assignment*>>> ready;  // one slot per rule; empty: expanded per path
};

// rules_ is declared before prepared_ in the class, so the vector is in its final place before
// Prepared takes its address. Deleting the copy operations keeps those pointers from ending up in
// another object.
attributeResolver::attributeResolver(std::vector<attributeRule> rules)
    : rules_(std::move(rules)), prepared_(std::make_unique<Prepared>(rules_)) {
  // Preparation uses a context of its own, so no caller's cancellation reaches it.
  const base::Context background;
  Expander expander(background, prepared_->macros);
  prepared_->ready.resize(rules_.size());
  size_t kept = 0;
  std::vector<const assignment*> expanded;
  for (size_t i = 0; i < rules_.size(); ++i) {
    const attributeRule& rule = rules_[i];
    if (rule.definesMacro || !rule.pattern) continue;
    (void)expander.Run(rule.values, expanded);
    // A rule that would pass the limit leaves its slot unset and is expanded per path; smaller
    // rules after it may still fit. The count is taken before filtering, so it covers the full
    // expansion.
    if (kept + expanded.size() > kAttributeReadyMax) continue;
    kept += expanded.size();
    std::vector<const assignment*>& held = prepared_->ready[i].emplace();
    // Filtering keeps the order, so the last assignment still wins just as it does without
    // preparation.
    for (const assignment* a : expanded) {
      if (traceableAttribute(a->name)) held.push_back(a);
    }
  }
}

// Defined here, where Prepared is complete, since unique_ptr cannot delete an incomplete type.
attributeResolver::~attributeResolver() = default;

base::Result<resolvedAttributes> attributeResolver::resolve(const base::Context& ctx, std::string_view path,
                                                            bool trace) const {
  if (ctx.Done()) return ctx.Err();
  // What changes during a resolve lives in this local object, while the prepared data is only
  // read; that is what allows concurrent calls.
  Resolver r(ctx, trace);
  TOVRIK_RETURN_IF_ERROR(r.Run(path, prepared_->lists, prepared_->macros, &prepared_->ready));
  return Finished(r, trace);
}

bool traceableAttribute(std::string_view name) {
  return std::find(std::begin(kTraced), std::end(kTraced), name) != std::end(kTraced);
}

}  // namespace tovrik::scanner
