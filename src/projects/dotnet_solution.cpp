/*
 * Turns the text of solution, solution filter and global.json files into Document records. The two
 * solution readers yield one project of kind "solution" whose references are its members, while
 * the global.json reader puts SDK requirements on the document itself. Input that can't be read
 * becomes a diagnostic in the returned Document, not an error for the caller. Both JSON readers
 * strip the byte order mark, then decode with one set of options that differs just in how repeated
 * keys are treated. The .sln and global.json readers charge each observation to a dotnetBudget and
 * report when it runs out.
 */
#include <algorithm>
#include <map>
#include <vector>

#include "base/lazy_regex.h"
#include "base/path.h"
#include "base/strings.h"
#include "json/fold.h"
#include "json/tokenizer.h"
#include "json/value.h"
#include "projects/dotnet.h"
#include "projects/internal.h"
#include "projects/kinds.h"
#include "projects/projects.h"
#include "xmlencoding/decode.h"

namespace tovrik::projects {
namespace {

using internal::Trim;

constexpr size_t kJSONDepthLimit = 64;
constexpr std::string_view kHeader = "Microsoft Visual Studio Solution File, Format Version ";
constexpr std::string_view kFolderType = "{2150E333-8FDC-42A3-9474-1A3956D46DE8}";

int64_t Len(std::string_view s) { return static_cast<int64_t>(s.size()); }

// Group 1 captures the project type and group 2 the path; the name and the last field must be
// present but aren't captured. A doubled quote stays inside its field, so both groups come back
// still escaped.
const base::Regex& ProjectLine() {
  static const base::LazyRegex re(
      R"re(^\s*Project\("((?:[^"\r\n]|"")*)"\)\s*=\s*"(?:[^"\r\n]|"")*"\s*,\s*"((?:[^"\r\n]|"")*)"\s*,\s*"(?:[^"\r\n]|"")*"\s*$)re");
  return *re;
}

// Keeps the first quote of a doubled pair and steps over the second, so we""ird.csproj becomes
// we"ird.csproj. A lone quote is copied as it is.
std::string Unquote(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    out.push_back(s[i]);
    if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') ++i;
  }
  return out;
}

Project SolutionProject(const std::string& path) {
  Project p;
  p.ID = path;
  p.Root = internal::DirOf(path);
  p.Kind = "solution";
  p.Evidence = {path};
  return p;
}

// The mark has to go first: it is recognised just at the very start, and whitespace behind it is
// then trimmed. Callers rely on this when they look at the first byte.
std::string_view DropBOMAndTrim(std::string_view content) { return Trim(base::TrimPrefix(content, "\xEF\xBB\xBF")); }

json::Options JSONOptions(json::Duplicates duplicates) {
  json::Options opts;
  opts.duplicates = duplicates;
  opts.invalid_utf8 = json::InvalidText::kReplace;
  opts.lone_surrogates = json::InvalidText::kReplace;
  opts.max_depth = kJSONDepthLimit;
  return opts;
}

std::string_view KindName(const json::Value& v) {
  switch (v.kind()) {
    case json::Value::Kind::kNull: return "null";
    case json::Value::Kind::kBool: return "bool";
    case json::Value::Kind::kNumber: return "number";
    case json::Value::Kind::kString: return "string";
    case json::Value::Kind::kArray: return "array";
    case json::Value::Kind::kObject: return "object";
  }
  return "value";
}

// For {"sdk":{"version":8}} this gives "cannot unmarshal number into field sdk.version of type
// string", which parseDotnetGlobal appends to its own prefix.
std::string TypeError(const json::Value& v, std::string_view field, std::string_view type) {
  return "cannot unmarshal " + std::string(KindName(v)) + " into field " + std::string(field) + " of type " +
         std::string(type);
}

// The member of an object whose name binds to `field` without regard to letter case; the last one wins.
const json::Value* Member(const json::Value& obj, std::string_view field) {
  const json::Value* found = nullptr;
  for (const auto& m : obj.members()) {
    if (json::EqualFold(m.name, field)) found = &m.value;
  }
  return found;
}

}  // namespace

Document parseDotnetSolution(std::string_view path_view, std::string_view content) {
  const std::string path(path_view);
  Document doc;
  auto decoded = xmlencoding::DecodeTextBOM(content);
  if (!decoded.ok()) {
    doc.Diagnostics.push_back(
        {path, "unsupported-solution-encoding", "Solution text encoding is invalid or unsupported."});
    return doc;
  }
  // The text is a view obtained from decoded, so decoded has to stay alive for the whole scan.
  // Trimming lets blank lines stand before the header, but nothing else may.
  const std::string_view text = Trim(decoded->view());
  if (!base::HasPrefix(text, kHeader)) {
    doc.Diagnostics.push_back({path, "invalid-solution", "Solution header is missing or unsupported."});
    return doc;
  }
  Project p = SolutionProject(path);
  dotnetBudget budget;
  std::vector<base::Span> groups;
  for (std::string_view raw : base::Split(text, "\n")) {
    if (budget.exhausted) break;
    const std::string_view line = Trim(raw);
    // EndProject lines and global sections don't start with this prefix and are passed over
    // without a diagnostic.
    if (!base::HasPrefix(line, "Project(")) continue;
    if (!ProjectLine().FindSubmatch(line, &groups)) {
      doc.Diagnostics.push_back(
          {path, "invalid-solution-project", "A solution project declaration could not be read."});
      // A malformed declaration costs one diagnostic and the scan goes on, so later members are
      // still found.
      continue;
    }
    // Solution folders are declared like projects but name no file. The type is compared without
    // regard to case because files may write the GUID in lower case.
    if (base::EqualFoldASCII(groups[1].In(line), kFolderType)) continue;
    const std::string member = Unquote(groups[2].In(line));
    if (!isMSBuildProjectExtension(internal::LowerExt(member))) continue;
    Reference ref = dotnetReference(path, kinds::kSolutionMember, member, "");
    // The charge is the text the reference carries plus a flat 128. A refused reference is
    // dropped, and the check at the top of the loop ends the scan once the budget is exhausted.
    if (!budget.observation(Len(ref.Value) + Len(ref.Target) + Len(path) + 128)) continue;
    p.References.push_back(std::move(ref));
  }
  if (budget.exhausted) {
    doc.Diagnostics.push_back({path, "declaration-limit",
                               "Solution declaration extraction exceeded its observation or expanded-text limit; "
                               "remaining declarations were omitted."});
  }
  doc.Projects.push_back(std::move(p));
  return doc;
}

// Drains the tokenizer without building values. A repeated key or too deep nesting shows up as a
// failed token, so reaching kEnd is the one way to get true.
bool uniqueJSONKeys(std::string_view content) {
  if (content.empty()) return false;
  json::Tokenizer tok(content, JSONOptions(json::Duplicates::kRefuse));
  for (;;) {
    auto t = tok.Next();
    if (!t.ok()) return false;
    if (t->kind == json::TokenKind::kEnd) return true;
  }
}

Document parseDotnetSolutionFilter(std::string_view path_view, std::string_view content) {
  const std::string path(path_view);
  Document doc;
  // Each use comes before anything else is added to doc, so a refused filter returns this single
  // diagnostic and no project.
  auto invalid = [&] {
    doc.Diagnostics.push_back(
        {path, "invalid-solution-filter", "Solution filter must be a bounded JSON object with a solution path."});
    return doc;
  };
  const std::string_view text = DropBOMAndTrim(content);
  // The size is tested first so that oversized text is not tokenized at all.
  if (text.size() > kDotnetMaxContent || !uniqueJSONKeys(text)) return invalid();
  auto value = json::Decode(text, JSONOptions(json::Duplicates::kRefuse));
  if (!value.ok()) return invalid();
  // The record: {"solution": {"path": text, "projects": [text]}}; no other key anywhere.
  std::string solution_path;
  std::vector<std::string> members;
  // A top-level null skips this block and is refused below, because solution_path is still empty.
  if (!value->is_null()) {
    if (!value->is_object()) return invalid();
    for (const auto& m : value->members()) {
      if (!json::EqualFold(m.name, "solution")) return invalid();
      if (m.value.is_null()) continue;
      if (!m.value.is_object()) return invalid();
      for (const auto& f : m.value.members()) {
        if (json::EqualFold(f.name, "path")) {
          if (f.value.is_null()) continue;
          if (!f.value.is_string()) return invalid();
          solution_path = f.value.string_value();
        } else if (json::EqualFold(f.name, "projects")) {
          if (f.value.is_null()) {
            members.clear();
            continue;
          }
          if (!f.value.is_array()) return invalid();
          // If two spellings of this key both get here, the later list replaces the earlier one
          // instead of adding to it.
          members.clear();
          for (const json::Value& e : f.value.items()) {
            if (!e.is_null() && !e.is_string()) return invalid();
            // A null entry becomes an empty string, so it keeps its place and counts towards the
            // limit below.
            members.push_back(e.is_string() ? e.string_value() : std::string());
          }
        } else {
          return invalid();
        }
      }
    }
  }
  if (solution_path.empty()) return invalid();
  Project p = SolutionProject(path);
  const Reference base_ref = dotnetReference(path, "solution-filter-base", solution_path, "");
  p.References.push_back(base_ref);
  // Past the limit all members are left out, not just the surplus, and the project keeps its base
  // reference alone. That reference isn't counted, so 8192 members give 8193 references.
  if (members.size() > static_cast<size_t>(kDotnetMaxObservations)) {
    doc.Diagnostics.push_back(
        {path, "declaration-limit", "Solution filter project entries exceed the observation limit."});
    doc.Projects.push_back(std::move(p));
    return doc;
  }
  // Members name paths relative to the solution's directory. They are resolved only when the filtered solution
  // itself lies inside the snapshot, and their evidence is the filter that declares them.
  const bool inside = !base_ref.Target.empty();
  for (const std::string& entry : members) {
    // With f/A.slnf naming ..\App.sln, the base target is App.sln, so src\A\A.csproj resolves to
    // src/A/A.csproj and not to f/src/A/A.csproj.
    Reference ref = dotnetReference(inside ? base_ref.Target : path, kinds::kSolutionMember, entry, "");
    ref.Evidence = path;
    if (!inside) {
      ref.Target.clear();
      ref.State = "unresolved";
    }
    p.References.push_back(std::move(ref));
  }
  doc.Projects.push_back(std::move(p));
  return doc;
}

// Unknown keys are ignored and known ones match in any letter case. Requirements are added after
// all the type checks, so one wrong type leaves a diagnostic and no requirements.
Document parseDotnetGlobal(std::string_view path_view, std::string_view content) {
  const std::string path(path_view);
  Document doc;
  const std::string_view text = DropBOMAndTrim(content);
  if (text.empty() || text[0] != '{') {
    doc.Diagnostics.push_back({path, "invalid-json", "global.json must contain a JSON object."});
    return doc;
  }
  auto fail = [&](const std::string& why) {
    doc.Diagnostics.push_back({path, "invalid-json", "Cannot parse global.json: " + why});
    return doc;
  };
  auto value = json::Decode(text, JSONOptions(json::Duplicates::kLastWins));
  if (!value.ok()) return fail(value.error().message());
  std::string version, roll_forward, allow;
  // The map puts SDKs in name order whatever their order in the file, and a repeated name keeps
  // its last value.
  std::map<std::string, std::string> sdks;
  // The text began with '{', so a successfully decoded value is an object and Member can walk it.
  if (const json::Value* sdk = Member(*value, "sdk"); sdk && !sdk->is_null()) {
    if (!sdk->is_object()) return fail(TypeError(*sdk, "sdk", "object"));
    for (const auto& [field, target] : {std::pair<std::string_view, std::string*>{"version", &version},
                                        std::pair<std::string_view, std::string*>{"rollForward", &roll_forward}}) {
      if (const json::Value* v = Member(*sdk, field); v && !v->is_null()) {
        if (!v->is_string()) return fail(TypeError(*v, "sdk." + std::string(field), "string"));
        *target = v->string_value();
      }
    }
    if (const json::Value* v = Member(*sdk, "allowPrerelease"); v && !v->is_null()) {
      if (!v->is_bool()) return fail(TypeError(*v, "sdk.allowPrerelease", "bool"));
      // Held as text so that an absent or null setting, left empty and skipped by add, differs
      // from an explicit false.
      allow = v->bool_value() ? "true" : "false";
    }
  }
  if (const json::Value* m = Member(*value, "msbuild-sdks"); m && !m->is_null()) {
    if (!m->is_object()) return fail(TypeError(*m, "msbuild-sdks", "object"));
    for (const auto& e : m->members()) {
      if (!e.value.is_null() && !e.value.is_string()) return fail(TypeError(e.value, "msbuild-sdks", "string"));
      sdks[e.name] = e.value.is_string() ? e.value.string_value() : std::string();
    }
  }
  dotnetBudget budget;
  auto add = [&](std::string_view kind, const std::string& v) {
    if (v.empty()) return;
    if (!budget.observation(Len(path) + Len(kind) + Len(v) + 128)) return;
    doc.Requirements.push_back({std::string(kind), v, dotnetDynamic(v) ? "unresolved" : "declared", path, "", ""});
  };
  add("dotnet-sdk-version", version);
  add("dotnet-sdk-roll-forward", roll_forward);
  add("dotnet-sdk-allow-prerelease", allow);
  // An SDK with a null version is still reported, as its name followed by a bare slash, since that
  // text isn't empty.
  for (const auto& [name, v] : sdks) add("dotnet-sdk", name + "/" + v);
  if (budget.exhausted) {
    doc.Diagnostics.push_back({path, "declaration-limit",
                               "SDK declaration extraction exceeded its observation or expanded-text limit; "
                               "remaining declarations were omitted."});
  }
  return doc;
}

}  // namespace tovrik::projects
