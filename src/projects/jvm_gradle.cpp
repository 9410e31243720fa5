/*
 * Turns Gradle scripts, Java properties files and Maven toolchains XML into requirement and
 * reference records without running any build logic. A Gradle script is split into tokens by
 * jvmTokens, regrouped into source lines, and matched against exact token shapes, so a declaration
 * that deviates from its shape gives no record instead of a guess. Module targets are settled
 * after the last line, because a projectDir assignment may follow the include it changes, and
 * build scripts then get a second walk over the tokens for toolchain blocks. Each parser sends its
 * records through its own jvmObservationBudget and stops adding them once that is exhausted.
 */
#include <algorithm>
#include <map>

#include "base/lazy_regex.h"
#include "base/path.h"
#include "base/strings.h"
#include "projects/internal.h"
#include "projects/jvm.h"
#include "projects/kinds.h"

namespace tovrik::projects {
namespace {

using internal::Trim;

// Used as the Condition of records whose value holds only if the script, when run, really reaches
// the declaration.
constexpr std::string_view kEvaluation = "Gradle script evaluation";

// ASCII only: a byte of a non-ASCII letter is no word character, so the tokenizer emits it as a
// token of its own.
bool Word(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// A string literal never matches, so the text 'include' in quotes cannot pass for the word
// include.
bool Is(const jvmToken& t, std::string_view text) { return !t.literal && t.value == text; }

// The five-digit limit comes before std::stol, which therefore cannot overflow. 70000 has five
// digits but fails the range check.
bool NumberToken(const jvmToken& t) {
  if (t.literal || t.value.empty() || t.value.size() > 5) return false;
  if (!std::all_of(t.value.begin(), t.value.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  return std::stol(t.value) <= 65535;
}

const base::Regex& WrapperURL() {
  static const base::LazyRegex re(R"re(/gradle-([0-9][0-9A-Za-z.\-]*)-(?:bin|all)\.zip(?:[?#].*)?$)re");
  return *re;
}

using Line = std::vector<const jvmToken*>;

// The included texts of `include ...` (the tokens after the word), or false when not recognised.
bool jvmInclude(Line rest, std::vector<std::string>* out) {
  // One closing semicolon is tolerated, then parentheses count only if they wrap the whole
  // argument list.
  if (!rest.empty() && Is(*rest.back(), ";")) rest.pop_back();
  if (!rest.empty() && Is(*rest.front(), "(")) {
    if (rest.size() < 2 || !Is(*rest.back(), ")")) return false;
    rest = Line(rest.begin() + 1, rest.end() - 1);
  }
  if (rest.empty()) return false;
  for (size_t i = 0; i < rest.size(); ++i) {
    // Literals must stand at even positions and commas at odd ones, which turns down 'a' + 'b' as
    // a whole.
    if (i % 2 == 0 ? !rest[i]->literal : !Is(*rest[i], ",")) return false;
  }
  // An even count means a trailing comma: the list goes on in the next line, which is not in this
  // token group. Nothing has been written to out yet, so a refusal leaves no partial list.
  if (rest.size() % 2 == 0) return false;
  for (size_t i = 0; i < rest.size(); i += 2) out->push_back(rest[i]->value);
  return true;
}

// Needs exactly five tokens, so even a closing semicolon makes it fail. Interpolated strings are
// not literals and fail as well.
bool jvmRootProjectName(const Line& l, std::string* name) {
  if (l.size() != 5 || !Is(*l[0], "rootProject") || !Is(*l[1], ".") || !Is(*l[2], "name") || !Is(*l[3], "=") ||
      !l[4]->literal || l[4]->value.empty() || l[4]->value == "<dynamic>") {
    return false;
  }
  *name = l[4]->value;
  return true;
}

bool jvmProjectDir(const Line& l, std::string* project, std::string* dir) {
  if (l.size() != 11 && !(l.size() == 12 && Is(*l[11], ";"))) return false;
  // The two empty entries, at 2 and 9, are slots for string literals. For project(':x').projectDir
  // = file('modules/x') they yield :x and modules/x.
  static constexpr std::string_view kShape[] = {"project", "(", "", ")", ".", "projectDir", "=", "file", "(", "", ")"};
  for (size_t i = 0; i < 11; ++i) {
    if (i == 2 || i == 9) {
      if (!l[i]->literal) return false;
    } else if (!Is(*l[i], kShape[i])) {
      return false;
    }
  }
  *project = l[2]->value;
  *dir = l[9]->value;
  return true;
}

// Walks the flat token list, not lines, so nested blocks written on one line are found too. The
// stack holds the token in front of each open brace.
void jvmGradleToolchains(const std::string& path, const std::vector<jvmToken>& tokens, jvmObservationBudget& budget) {
  std::vector<std::string> blocks;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (budget.exhausted) return;
    const jvmToken& t = tokens[i];
    if (t.literal) continue;
    if (t.value == "{") {
      // A brace with no usable word before it still pushes an empty name, so that each closing
      // brace pops its own entry.
      blocks.push_back(i > 0 && !tokens[i - 1].literal ? tokens[i - 1].value : std::string());
    } else if (t.value == "}") {
      if (!blocks.empty()) blocks.pop_back();
    } else if (t.value == "languageVersion") {
      // The two innermost blocks must be java and toolchain; further blocks around them do not
      // matter. The size test also guards the index of the second-last entry.
      if (blocks.size() < 2 || blocks.back() != "toolchain" || blocks[blocks.size() - 2] != "java") continue;
      // Eight tokens, this one included, must be left, or the shape loop would read past the end.
      if (i + 8 > tokens.size()) continue;
      static constexpr std::string_view kShape[] = {
          "languageVersion", "=", "JavaLanguageVersion", ".", "of", "(", "", ")"};
      bool match = true;
      for (size_t k = 0; k < 8 && match; ++k) {
        const jvmToken& u = tokens[i + k];
        // Slot 6 is the version and must be a bare number: of(21) passes, of("8") does not.
        match = k == 6 ? NumberToken(u) : Is(u, kShape[k]);
      }
      if (!match) continue;
      // Anything else on the same line, such as an operator, would change the value, so only a
      // closing brace or a semicolon may follow.
      if (i + 8 < tokens.size() && tokens[i + 8].line == tokens[i + 7].line && !Is(tokens[i + 8], "}") &&
          !Is(tokens[i + 8], ";")) {
        continue;
      }
      budget.requirement({"java-toolchain", tokens[i + 6].value, "conditional", path, std::string(kEvaluation), ""});
    }
  }
}

// A segment becomes one directory name, so separators, dot steps, wildcards and interpolation
// signs are refused. Empty segments, as in a::b, fail too.
bool SafeSegment(std::string_view s) {
  return !s.empty() && s != "." && s != ".." && s.find_first_of("/\\$*?[]") == std::string_view::npos;
}

}  // namespace

// Appends to out, which must be empty on entry because the bracket check runs over everything in
// it. On false, out may hold the tokens read so far.
bool jvmTokens(std::string_view s, std::vector<jvmToken>* out) {
  int64_t line = 1;
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      int depth = 1;
      i += 2;
      while (depth > 0) {
        if (i >= n) return false;
        if (s[i] == '/' && i + 1 < n && s[i + 1] == '*') {
          ++depth;
          i += 2;
        } else if (s[i] == '*' && i + 1 < n && s[i + 1] == '/') {
          --depth;
          i += 2;
        } else {
          // Newlines inside comments must be counted, since the parser groups tokens by line
          // number.
          if (s[i] == '\n') ++line;
          ++i;
        }
      }
    } else if (c == '/') {
      // A lone slash may be a division or open a slashy string. The latter could hide quotes and
      // braces, so the script is given up.
      return false;
    } else if (c == '"' || c == '\'') {
      if (i + 2 < n && s[i + 1] == c && s[i + 2] == c) return false;
      size_t j = i + 1;
      bool dynamic = false;
      for (;;) {
        if (j >= n || s[j] == '\n') return false;
        if (s[j] == c) break;
        if (s[j] == '\\') {
          // Escapes are not decoded; the whole string becomes dynamic. Skipping two bytes keeps an
          // escaped quote from ending the string.
          dynamic = true;
          if (j + 1 >= n || s[j + 1] == '\n') return false;
          j += 2;
          continue;
        }
        if (s[j] == '$') dynamic = true;
        ++j;
      }
      if (dynamic) {
        // The placeholder is not a literal, so a shape that asks for a literal rejects it.
        out->push_back({"<dynamic>", false, line});
      } else {
        out->push_back({std::string(s.substr(i + 1, j - i - 1)), true, line});
      }
      i = j + 1;
    } else if (Word(c)) {
      size_t j = i;
      while (j < n && Word(s[j])) ++j;
      out->push_back({std::string(s.substr(i, j - i)), false, line});
      i = j;
    } else {
      out->push_back({std::string(1, c), false, line});
      ++i;
    }
  }
  // Brackets must pair by kind, so f(] fails. Brackets in string literals are ignored. The depth
  // counter and block stack of the callers rely on this balance.
  std::string open;
  for (const jvmToken& t : *out) {
    if (t.literal || t.value.size() != 1) continue;
    const char c = t.value[0];
    if (c == '(' || c == '[' || c == '{') {
      open.push_back(c);
    } else if (c == ')' || c == ']' || c == '}') {
      const char want = c == ')' ? '(' : c == ']' ? '[' : '{';
      if (open.empty() || open.back() != want) return false;
      open.pop_back();
    }
  }
  return open.empty();
}

void jvmParseToolchains(std::string_view path_view, std::string_view content, Document& doc) {
  const std::string path(path_view);
  jvmObservationBudget budget;
  budget.document = &doc;
  budget.path = path;
  std::unique_ptr<jvmNode> root = jvmXML(content);
  if (!root) {
    doc.Diagnostics.push_back(
        {path, "invalid_manifest",
         "XML is malformed, declares an unsupported encoding, uses a DTD, or exceeds the parser limits."});
    return;
  }
  if (root->local != "toolchains" ||
      !(root->space.empty() || root->space == kToolchains100Namespace || root->space == kToolchains110Namespace)) {
    doc.Diagnostics.push_back({path, "unsupported_manifest", "Expected Maven toolchains XML."});
    return;
  }
  // Children must share the exact namespace of the root; a mix of the two toolchains versions is
  // not followed.
  auto named = [&](const jvmNode& parent, std::string_view local) {
    std::vector<const jvmNode*> out;
    for (const auto& c : parent.children) {
      if (c->local == local && c->space == root->space) out.push_back(c.get());
    }
    return out;
  };
  for (const jvmNode* toolchain : named(*root, "toolchain")) {
    for (const jvmNode* provides : named(*toolchain, "provides")) {
      for (const jvmNode* version : named(*provides, "version")) {
        if (budget.exhausted) return;
        const std::string_view text = Trim(version->text);
        // There are no properties to resolve against, so a version like ${v} is recorded as
        // unresolved. Blank versions are skipped.
        if (!text.empty()) budget.requirement(jvmRequirement("java-toolchain", text, path, "", nullptr));
      }
    }
  }
}

void jvmParseProperties(std::string_view path_view, std::string_view content, Document& doc) {
  const std::string path(path_view);
  const bool wrapper = internal::BaseName(path) == "gradle-wrapper.properties";
  jvmObservationBudget budget;
  budget.document = &doc;
  budget.path = path;
  std::vector<base::Span> groups;
  for (std::string_view raw : base::Split(content, "\n")) {
    if (budget.exhausted) return;
    const std::string_view line = Trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == '!') continue;
    // Only the equals sign separates key and value here; a line written with a colon gives no
    // record.
    const auto cut = base::Cut(line, "=");
    if (!cut.found) continue;
    const std::string_view key = Trim(cut.before);
    const std::string_view val = Trim(cut.after);
    // A trailing backslash continues the value on the next line, so this line alone would give a
    // truncated value.
    if (base::HasSuffix(val, "\\")) continue;
    if (key == "distributionUrl" && wrapper) {
      // The value is matched with its escapes intact. That works because the pattern starts at the
      // slash before gradle-, past the escaped colon of the scheme.
      if (WrapperURL().FindSubmatch(val, &groups)) {
        budget.requirement({"gradle-wrapper", std::string(groups[1].In(val)), "declared", path, "", ""});
      } else {
        budget.requirement({"gradle-wrapper", "custom distribution", "unresolved", path, "", ""});
      }
    } else if (key == "org.gradle.java.installations.auto-download" && (val == "true" || val == "false")) {
      budget.requirement({"java-toolchain-auto-download", std::string(val), "declared", path, "", ""});
    }
  }
}

void jvmParseGradle(std::string_view path_view, std::string_view content, Document& doc) {
  const std::string path(path_view);
  // Recorded before tokenizing, so a script that cannot be read still reports that it needs
  // evaluation.
  const Requirement evaluation{
      "build-evaluation", "Gradle declarations require build evaluation to resolve", "unresolved", path, "", ""};
  const bool build = base::HasPrefix(internal::BaseName(path), "build.gradle");
  Project* project = nullptr;
  if (build) {
    Project p;
    p.ID = path;
    p.Root = internal::DirOf(path);
    p.Kind = "gradle";
    p.Evidence = {path};
    p.Requirements.push_back(evaluation);
    doc.Projects.push_back(std::move(p));
    // Points into a vector: adding another project to doc.Projects after this would leave the
    // pointer dangling.
    project = &doc.Projects.back();
  } else {
    doc.Requirements.push_back(evaluation);
  }
  jvmObservationBudget budget;
  budget.project = project;
  budget.document = &doc;
  budget.path = path;
  // The evaluation record was added directly, not through the budget, so its text and its one
  // observation are charged by hand. That leaves room for 4095 more of the 4096 records.
  budget.textBytes = static_cast<int64_t>(evaluation.Kind.size() + evaluation.Value.size() + evaluation.State.size() +
                                          evaluation.Evidence.size());
  budget.observations = 1;

  std::vector<jvmToken> tokens;
  if (!jvmTokens(content, &tokens)) {
    doc.Diagnostics.push_back(
        {path, "unresolved_build_script", "Gradle script contains syntax outside the passive declaration reader."});
    return;
  }
  const std::string dir = internal::DirOf(path);
  std::map<std::string, std::string> project_dirs;
  // Set once some projectDir use cannot be read or a project is assigned twice. It then voids the
  // targets of all modules, since any of them might have been moved.
  bool dir_flag = false;
  int64_t depth = 0;
  for (size_t i = 0; i < tokens.size();) {
    Line line;
    size_t j = i;
    while (j < tokens.size() && tokens[j].line == tokens[i].line) line.push_back(&tokens[j++]);
    i = j;
    const jvmToken& first = *line.front();
    // depth is the bracket depth at the start of the line, so an include inside a block such as
    // allprojects is passed over.
    if (!build && depth == 0 && Is(first, "include")) {
      std::vector<std::string> included;
      if (jvmInclude(Line(line.begin() + 1, line.end()), &included)) {
        for (const std::string& text : included) {
          if (budget.exhausted) break;
          if (text.empty()) {
            doc.Diagnostics.push_back({path, "invalid-module", "Gradle module declaration is empty."});
            continue;
          }
          Reference ref;
          ref.Kind = kinds::kGradleModule;
          ref.Value = text;
          ref.State = "conditional";
          ref.Evidence = path;
          ref.Condition = std::string(kEvaluation);
          const std::string_view rest = base::TrimPrefix(text, ":");
          const std::vector<std::string_view> segments = base::Split(rest, ":");
          // For :lib:util the segments are lib and util, and both must be plain names. A name like
          // a/b is kept, but unresolved and without a target.
          const bool ok = !rest.empty() && std::all_of(segments.begin(), segments.end(), SafeSegment);
          if (ok) {
            ref.Target = base::path::Clean(dir + "/" + base::Join(segments, "/"));
          } else {
            ref.State = "unresolved";
          }
          budget.reference(std::move(ref));
        }
      }
    }
    std::string name;
    if (!build && depth == 0 && !budget.exhausted && jvmRootProjectName(line, &name)) {
      budget.requirement({"gradle-root-name", name, "declared", path, "", ""});
    }
    std::string project_path, project_dir;
    if (depth == 0 && jvmProjectDir(line, &project_path, &project_dir)) {
      // Keys get one leading colon, so 'x' and ':x' name the same project.
      const std::string key = ":" + std::string(base::TrimPrefix(project_path, ":"));
      if (project_dirs.count(key) > 0) dir_flag = true;
      project_dirs[key] = project_dir;
    } else if (std::any_of(line.begin(), line.end(), [](const jvmToken* t) { return Is(*t, "projectDir"); })) {
      dir_flag = true;
    }
    // Three tokens exactly: 1.8 splits into three tokens of its own, which makes five and fails.
    if (build && depth == 0 && line.size() == 3 &&
        (Is(*line[0], "sourceCompatibility") || Is(*line[0], "targetCompatibility")) && Is(*line[1], "=") &&
        !line[2]->value.empty() && (line[2]->literal || NumberToken(*line[2]))) {
      budget.requirement({line[0]->value == "targetCompatibility" ? "java-target" : "java-source", line[2]->value,
                          "conditional", path, std::string(kEvaluation), ""});
    }
    // Depth changes only after the line was matched, so java { takes effect from the next line.
    for (const jvmToken* t : line) {
      if (t->literal) continue;
      if (t->value == "{" || t->value == "(" || t->value == "[") ++depth;
      if (t->value == "}" || t->value == ")" || t->value == "]") --depth;
    }
  }
  for (Reference& ref : doc.References) {
    if (ref.Kind != kinds::kGradleModule) continue;
    if (dir_flag) {
      ref.Target.clear();
      ref.State = "unresolved";
      continue;
    }
    auto it = project_dirs.find(":" + std::string(base::TrimPrefix(ref.Value, ":")));
    if (it == project_dirs.end()) continue;
    const std::string& text = it->second;
    const std::string candidate = base::path::Clean(dir + "/" + text);
    // An absolute path, special characters or a path that climbs out, like ../x from the top
    // directory, cost the module its target instead of keeping the default one.
    if (text.empty() || base::HasPrefix(text, "/") || text.find_first_of("\\:$*?[]") != std::string::npos ||
        base::path::ClimbsOut(candidate)) {
      ref.Target.clear();
      ref.State = "unresolved";
      continue;
    }
    // Only the difference is charged, because the old target was already counted: replacing x with
    // modules/x adds 8 bytes. It can be negative.
    const int64_t change = static_cast<int64_t>(candidate.size()) - static_cast<int64_t>(ref.Target.size());
    if (budget.textBytes + change > kJVMMaxRecordText) {
      budget.Exceeded();
      ref.Target.clear();
      ref.State = "unresolved";
      continue;
    }
    budget.textBytes += change;
    ref.Target = candidate;
  }
  if (build) jvmGradleToolchains(path, tokens, budget);
}

}  // namespace tovrik::projects
