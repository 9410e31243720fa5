/*
 * Finds the projects that a C# Aspire AppHost adds with top-level
 * `builder.AddProject<Projects.X>("name")` calls. ReadAspireAppHost lexes the source, gives up
 * when the file binds Projects, DistributedApplication or AddProject itself, splits the tokens
 * into statements, locates the single builder declaration and collects the calls after it.
 * Matching goes by token shape, with no type resolution, so forms outside the expected shapes add
 * no reference. Statements hold pointers into the token vector, which must outlive them and must
 * not be resized meanwhile.
 */
#include "deployables/aspire.h"

#include <algorithm>

#include "base/path.h"
#include "base/strings.h"
#include "deployables/readers.h"

namespace tovrik::deployables::internal {
namespace {

constexpr std::string_view kBOM = "\xEF\xBB\xBF";

// The token is a name or punctuation with this text; a literal's value never is.
bool Is(const CsToken& t, std::string_view text) {
  return (t.kind == CsKind::kIdent || t.kind == CsKind::kPunct) && t.text == text;
}
bool Is(const CsToken* t, std::string_view text) { return Is(*t, text); }

bool IsIdent(const CsToken& t, std::string_view text) { return t.kind == CsKind::kIdent && t.text == text; }

bool ContainsConditional(const CsStatement& s) {
  return std::any_of(s.begin(), s.end(), [](const CsToken* t) { return t->conditional; });
}

// The index of the ")" that closes the "(" at `open`, or -1.
int64_t MatchingParen(const CsStatement& s, size_t open) {
  // The level starts at zero and `open` itself raises it to one, so `open` must be the index of a
  // "(".
  int64_t level = 0;
  for (size_t i = open; i < s.size(); ++i) {
    if (Is(s[i], "(")) ++level;
    if (Is(s[i], ")") && --level == 0) return static_cast<int64_t>(i);
  }
  return -1;
}

// Tells whether token `i` starts a type declaration of `name` or is itself assigned to. For
// Projects, `class Projects` and `Projects = x` match, while `x.Projects = y` does not. The kind
// of tokens[i] is not tested here; both callers pass identifiers only.
bool BindingRule(const std::vector<CsToken>& tokens, size_t i, std::string_view name) {
  const CsToken& t = tokens[i];
  const CsToken* next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
  static constexpr std::string_view kTypeKeywords[] = {"class", "struct", "interface", "enum", "record"};
  if (!t.escaped && next != nullptr && Is(*next, name) &&
      std::find(std::begin(kTypeKeywords), std::end(kTypeKeywords), t.text) != std::end(kTypeKeywords)) {
    return true;
  }
  // An assignment to the bare name, escaped or not, but not to a member of that name.
  return t.text == name && next != nullptr && Is(*next, "=") && (i == 0 || !Is(tokens[i - 1], "."));
}

// Cuts the tokens at each ";" that lies outside all braces, parentheses and square brackets.
// Braces and their contents are dropped, but the text on either side stays joined: `if (x) { a();
// } b();` gives the one statement `if (x) b()`. Tokens after the last ";" are not emitted.
base::Error SplitStatements(const std::vector<CsToken>& tokens, std::vector<CsStatement>& out) {
  int64_t braces = 0, parens = 0, brackets = 0;
  static const base::Error kBraces = base::NewError("malformed C# braces");
  static const base::Error kDelimiters = base::NewError("malformed C# delimiters");
  CsStatement current;
  for (const CsToken& t : tokens) {
    bool punct = t.kind == CsKind::kPunct;
    if (punct && t.text == "{") {
      ++braces;
      continue;
    }
    if (punct && t.text == "}") {
      if (--braces < 0) return kBraces;
      continue;
    }
    // Skipped before the counting below, so parentheses and brackets inside a block do not affect
    // the balance.
    if (braces > 0) continue;
    if (punct) {
      char c = t.text[0];
      parens += c == '(' ? 1 : c == ')' ? -1 : 0;
      brackets += c == '[' ? 1 : c == ']' ? -1 : 0;
      if (parens < 0 || brackets < 0) return kDelimiters;
      // The parenthesis test keeps a `for (;;)` header in one piece.
      if (c == ';' && parens == 0 && brackets == 0) {
        if (!current.empty()) out.push_back(std::move(current));
        // A moved-from vector has an unspecified state; clearing it makes it reusable.
        current.clear();
        continue;
      }
    }
    current.push_back(&t);
  }
  if (braces != 0 || parens != 0 || brackets != 0) return kDelimiters;
  return {};
}

bool BuilderForm(const CsStatement& s) {
  static constexpr std::string_view kHead[] = {"var", "builder",       "=", "DistributedApplication",
                                               ".",   "CreateBuilder", "("};
  // Seven head tokens plus the closing ")" make eight, the length of a call without arguments.
  if (s.size() < 8) return false;
  for (size_t i = 0; i < std::size(kHead); ++i) {
    if (!Is(s[i], kHead[i])) return false;
  }
  // The "(" at index 6 must close on the last token, so a chained call after CreateBuilder(...) is
  // refused.
  return MatchingParen(s, 6) == static_cast<int64_t>(s.size()) - 1 && !ContainsConditional(s);
}

// The call stands at the start of the statement, or initialises a newly declared variable.
bool DirectAspireStatement(const CsStatement& s, size_t t) {
  // `t` is the index of AddProject, so 2 means that `builder` is the first token. In `var api =
  // builder.AddProject`, t is 5 and the "=" stands at t - 3 = 2. A plain `api =
  // builder.AddProject` has t = 4 and is refused, since it declares nothing.
  if (t == 2) return true;
  if (t < 5 || !Is(s[t - 3], "=")) return false;
  for (size_t i = 0; i < t - 3; ++i) {
    if (Is(s[i], "=") || Is(s[i], "(") || Is(s[i], ".") || Is(s[i], "return")) return false;
  }
  return true;
}

// A locally declared or imported AddProject method.
bool HasVisibleAddProjectDeclaration(const std::vector<CsToken>& tokens) {
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const CsToken& t = tokens[i];
    // A call such as `builder.AddProject<` has a "." before the name and is passed over.
    if (IsIdent(t, "AddProject") && !t.escaped && Is(tokens[i + 1], "<") && (i == 0 || !Is(tokens[i - 1], "."))) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsCSharpSource(std::string_view path) {
  std::string_view base = base::path::Base(path);
  size_t dot = base.rfind('.');
  return dot != std::string_view::npos && base::EqualFoldASCII(base.substr(dot), ".cs");
}

bool IsDotnetProjectFile(std::string_view path) {
  std::string ext = base::ToLowerASCII(base::path::Ext(path));
  return ext == ".csproj" || ext == ".fsproj" || ext == ".vbproj";
}

std::vector<std::string> AspireHostRootsForSource(std::string_view path) {
  std::vector<std::string> roots;
  // Walks from the innermost directory outwards, so the nearest host root comes first. The walk
  // ends at "." or "/", and neither is ever returned.
  for (std::string dir = base::path::Dir(path); dir != "." && dir != "/"; dir = base::path::Dir(dir)) {
    if (IsAppHostDir(dir)) roots.push_back(dir);
  }
  return roots;
}

// Returns the index of the AddProject token, not of `builder`, or -1. From that index t, the
// project's type name is at t + 4, the "(" at t + 6 and the first argument at t + 7; the callers'
// offsets rely on this layout.
int64_t FindAspireAddProject(const CsStatement& s) {
  for (size_t i = 0; i + 9 <= s.size(); ++i) {
    if (Is(s[i], "builder") && Is(s[i + 1], ".") && Is(s[i + 2], "AddProject") && Is(s[i + 3], "<") &&
        Is(s[i + 4], "Projects") && Is(s[i + 5], ".") && s[i + 6]->kind == CsKind::kIdent && Is(s[i + 7], ">") &&
        Is(s[i + 8], "(")) {
      return static_cast<int64_t>(i + 2);
    }
  }
  return -1;
}

// Looks for a parenthesised group that contains `name` and is followed by "=", as in `var (a,
// Projects) = f()`. There "(" is token 1 and ")" token 5, so named[5] = 1 differs from named[2] =
// 0. The `var` is not required. An unmatched ")" is ignored, and prefix counts keep nested groups
// from being rescanned.
bool HasVarDeconstructionBinding(const std::vector<CsToken>& tokens, std::string_view name) {
  std::vector<size_t> open;
  // Tokens with the name seen so far, so that "a name between the pair" is a difference of two counts.
  std::vector<uint32_t> named(tokens.size() + 1, 0);
  for (size_t i = 0; i < tokens.size(); ++i) named[i + 1] = named[i] + (Is(tokens[i], name) ? 1 : 0);
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (Is(tokens[i], "(")) {
      open.push_back(i);
    } else if (Is(tokens[i], ")") && !open.empty()) {
      size_t from = open.back();
      open.pop_back();
      if (i + 1 < tokens.size() && Is(tokens[i + 1], "=") && named[i] != named[from + 1]) return true;
    }
  }
  return false;
}

bool HasCustomProjectsBinding(const std::vector<CsToken>& tokens) {
  if (HasVarDeconstructionBinding(tokens, "Projects")) return true;
  AspireBindingRanges ranges = NewAspireBindingRanges(tokens);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const CsToken& t = tokens[i];
    if (t.kind != CsKind::kIdent) continue;
    if (BindingRule(tokens, i, "Projects")) return true;
    if (t.escaped) continue;
    if (t.text == "namespace" && ranges.ContainsProjectsBeforeNamespaceBoundary(i)) return true;
    if (t.text == "using" && ranges.ContainsProjectsBeforeSemicolon(i)) return true;
    // Catches a declaration with no "=" after the name, such as `foreach (var Projects in list)`.
    if (t.text == "var" && i + 1 < tokens.size() && Is(tokens[i + 1], "Projects")) return true;
  }
  return false;
}

bool HasCustomDistributedApplicationBinding(const std::vector<CsToken>& tokens) {
  if (HasVarDeconstructionBinding(tokens, "DistributedApplication")) return true;
  AspireBindingRanges ranges = NewAspireBindingRanges(tokens);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const CsToken& t = tokens[i];
    if (t.kind != CsKind::kIdent) continue;
    if (BindingRule(tokens, i, "DistributedApplication")) return true;
    if (!t.escaped && t.text == "using" && ranges.ContainsDistributedApplicationBeforeSemicolon(i)) return true;
  }
  return false;
}

bool ReassignsAspireBuilder(const CsStatement& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (!IsIdent(*s[i], "builder")) continue;
    // Passing `builder` by ref or out, or declaring it again, counts as a reassignment.
    if (i > 0 && (Is(s[i - 1], "ref") || Is(s[i - 1], "out") || Is(s[i - 1], "var") ||
                  Is(s[i - 1], "DistributedApplicationBuilder"))) {
      return true;
    }
    if (i + 1 < s.size() && s[i + 1]->kind == CsKind::kPunct && s[i + 1]->text == "=" &&
        (i == 0 || !Is(s[i - 1], "."))) {
      return true;
    }
    // Handles compound assignment whose operator and "=" are separate tokens, as in `builder +=
    // x`. Comparisons such as `<=` do not count, as "<" is not in the set.
    if (i + 2 < s.size() && Is(s[i + 2], "=")) {
      const std::string& op = s[i + 1]->text;
      if (op.empty() || std::string_view("+-?&|^/%*").find(op[0]) != std::string_view::npos) return true;
    }
  }
  return false;
}

// Tells whether the counted name occurs after token `i` and before the boundary. For `using
// Projects = X;` with i = 0, start is 1 and end is 4, and counts[4] = 1 differs from counts[1] =
// 0. Both vectors need one entry more than there are tokens, as NewAspireBindingRanges builds
// them.
bool AspireBindingRanges::ContainsBefore(const std::vector<uint32_t>& counts, const std::vector<uint32_t>& boundary,
                                         size_t i) const {
  size_t n = counts.size() - 1;
  if (i + 1 >= n) return false;
  size_t start = i + 1;
  size_t end = std::min<size_t>(boundary[start], n);
  return start < end && counts[end] != counts[start];
}

bool AspireBindingRanges::ContainsProjectsBeforeSemicolon(size_t i) const {
  return ContainsBefore(projects_before, next_semicolon, i);
}
bool AspireBindingRanges::ContainsProjectsBeforeNamespaceBoundary(size_t i) const {
  return ContainsBefore(projects_before, next_namespace_boundary, i);
}
bool AspireBindingRanges::ContainsDistributedApplicationBeforeSemicolon(size_t i) const {
  return ContainsBefore(distributed_application_before, next_semicolon, i);
}

AspireBindingRanges NewAspireBindingRanges(const std::vector<CsToken>& tokens) {
  const auto n = static_cast<uint32_t>(tokens.size());
  AspireBindingRanges r;
  r.projects_before.assign(n + 1, 0);
  r.distributed_application_before.assign(n + 1, 0);
  // The token count n stands for "no boundary ahead", so an unterminated range runs to the end of
  // the tokens.
  r.next_semicolon.assign(n + 1, n);
  r.next_namespace_boundary.assign(n + 1, n);
  for (uint32_t i = 0; i < n; ++i) {
    r.projects_before[i + 1] = r.projects_before[i] + (Is(tokens[i], "Projects") ? 1 : 0);
    r.distributed_application_before[i + 1] =
        r.distributed_application_before[i] + (Is(tokens[i], "DistributedApplication") ? 1 : 0);
  }
  // Runs backwards because each entry copies the answer of the one after it; the decrement inside
  // the test lets the unsigned index reach 0.
  for (uint32_t i = n; i-- > 0;) {
    bool semicolon = Is(tokens[i], ";");
    r.next_semicolon[i] = semicolon ? i : r.next_semicolon[i + 1];
    r.next_namespace_boundary[i] = semicolon || Is(tokens[i], "{") ? i : r.next_namespace_boundary[i + 1];
  }
  return r;
}

// An unsuitable source gives an empty result without an error. Errors are kept for binary data,
// failed lexing, unbalanced delimiters and too many calls, and no definition accompanies them.
ReadResult ReadAspireAppHost(std::string_view path, std::string_view content) {
  ReadResult out;
  if (base::ContainsByte(content, '\0')) {
    out.error = base::NewError("Aspire AppHost Program.cs contains binary data");
    return out;
  }
  // A cheap substring test that spares most unrelated sources the lexing.
  if (!base::Contains(content, "DistributedApplication") || !base::Contains(content, "AddProject")) return out;
  auto lexed = LexAspireCSharp(base::TrimPrefix(content, kBOM));
  if (!lexed.ok()) {
    out.error = lexed.error();
    return out;
  }
  const std::vector<CsToken>& tokens = *lexed;
  if (HasCustomProjectsBinding(tokens) || HasCustomDistributedApplicationBinding(tokens)) return out;
  if (HasVisibleAddProjectDeclaration(tokens)) return out;
  std::vector<CsStatement> statements;
  if (base::Error err = SplitStatements(tokens, statements)) {
    out.error = err;
    return out;
  }
  size_t builder = statements.size();
  for (size_t i = 0; i < statements.size(); ++i) {
    if (!BuilderForm(statements[i])) continue;
    // A second builder declaration makes it unclear which one a call uses, so nothing is reported.
    if (builder != statements.size()) return out;
    builder = i;
  }
  if (builder == statements.size()) return out;

  Definition d;
  d.Kind = kinds::kService;
  d.Provider = providers::kAspireAppHost;
  d.Name = Bounded(base::path::Base(base::path::Dir(path)));
  d.Coverage = std::string(kCoverageQualified);
  d.Evidence.push_back({"aspire-apphost", d.Name, statements[builder][0]->line, "aspire-apphost-top-level-builder"});
  for (size_t k = builder + 1; k < statements.size(); ++k) {
    const CsStatement& s = statements[k];
    int64_t call = FindAspireAddProject(s);
    if (call < 0) {
      if (ReassignsAspireBuilder(s)) {
        // Once `builder` may mean something else, the references already gathered are dropped too,
        // and the empty list makes the function return unrecognised.
        d.References.clear();
        break;
      }
      continue;
    }
    auto t = static_cast<size_t>(call);
    if (ContainsConditional(s) || !DirectAspireStatement(s, t)) continue;
    int64_t close = MatchingParen(s, t + 6);
    if (close < 0) continue;
    auto w = static_cast<size_t>(close);
    // An empty argument list has its ")" at t + 7 and stops here. The first argument must be a
    // string literal.
    if (w <= t + 7 || s[t + 7]->kind != CsKind::kString) continue;
    // The literal must be the whole first argument: `("api")` and `("api", x)` pass, `("api" + x)`
    // does not.
    if (w != t + 8 && !Is(s[t + 8], ",")) continue;
    // Tested before adding, so exactly the limit is accepted and the next call is an error.
    if (d.References.size() >= kAspireProjectCallLimit) {
      out.error = base::NewError("Aspire static project call observation limit exceeded");
      return out;
    }
    // The reference carries the type name, so `AddProject<Projects.Shop_Api>("api")` is recorded
    // by Shop_Api and not by "api".
    std::string value = Bounded(s[t + 4]->text);
    d.References.push_back(NewReference("aspire_project", value, "declared",
                                        {"AddProject", value, s[t]->line, "aspire-csharp-top-level-static"}));
  }
  if (d.References.empty()) return out;
  out.definitions.push_back(std::move(d));
  out.recognised = true;
  return out;
}

}  // namespace tovrik::deployables::internal
