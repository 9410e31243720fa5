/*
 * Matches one file at a time against fixed tables and appends what it recognises to a list of
 * findings owned by the caller. Manifest detection maps the base name to an ecosystem, records
 * that and the directory as a project root, then reads the dependencies of JSON manifests and pip
 * requirement files to add frameworks. Layout detection looks at the path alone. The detectors
 * share just the lookup tables and one pattern, set up once and then read, so one call passes
 * nothing to the next.
 */
#include "detectors/detectors.h"

#include <map>
#include <set>
#include <unordered_map>

#include "base/context.h"
#include "base/lazy_regex.h"
#include "base/path.h"
#include "base/quote.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "json/tokenizer.h"

namespace tovrik::detectors {
namespace {

using Table = std::unordered_map<std::string_view, std::string_view>;

// Keys and values are views of string literals, so they stay valid for the whole run and can be
// returned without copying. The lookup is exact and case-sensitive: `Cargo.toml` is found,
// `cargo.toml` is not.
const Table& Ecosystems() {
  static const Table t = {
      {"go.mod", "go"},
      {"go.sum", "go"},
      {"go.work", "go"},
      {"pom.xml", "maven"},
      {"Gemfile", "bundler"},
      {"Gemfile.lock", "bundler"},
      {"uv.lock", "python"},
      {"Pipfile", "python"},
      {"Pipfile.lock", "python"},
      {"setup.py", "python"},
      {"setup.cfg", "python"},
      {"poetry.lock", "python"},
      {"pyproject.toml", "python"},
      {"bun.lock", "npm"},
      {"bun.lockb", "npm"},
      {"yarn.lock", "npm"},
      {"package.json", "npm"},
      {"pnpm-lock.yaml", "npm"},
      {"package-lock.json", "npm"},
      {"npm-shrinkwrap.json", "npm"},
      {"Cargo.lock", "cargo"},
      {"Cargo.toml", "cargo"},
      {"build.gradle", "gradle"},
      {"build.gradle.kts", "gradle"},
      {"settings.gradle", "gradle"},
      {"settings.gradle.kts", "gradle"},
      {"composer.json", "composer"},
      {"composer.lock", "composer"},
      {"packages.config", "nuget"},
      {"packages.lock.json", "nuget"},
      {"Directory.Packages.props", "nuget"},
  };
  return t;
}

// Keys are whole package names, so a dependency that merely starts with `react` does not count as
// React.
const Table& NPMFrameworks() {
  static const Table t = {
      {"react", "React"},           {"next", "Next.js"},    {"vue", "Vue"},       {"nuxt", "Nuxt"},
      {"@angular/core", "Angular"}, {"express", "Express"}, {"svelte", "Svelte"}, {"@sveltejs/kit", "SvelteKit"},
      {"@nestjs/core", "NestJS"},   {"astro", "Astro"},
  };
  return t;
}

const Table& ComposerFrameworks() {
  static const Table t = {{"laravel/framework", "Laravel"}, {"symfony/framework-bundle", "Symfony"}};
  return t;
}

// Keys must be lower case, because requirementsFrameworks lowers a name before it looks it up.
const Table& PythonFrameworks() {
  static const Table t = {{"django", "Django"}, {"flask", "Flask"}, {"fastapi", "FastAPI"}};
  return t;
}

// Group 1 is the package name, followed by optional extras in brackets. What comes next must be
// the end of the line or a character that starts a version, marker or URL, so the name is taken
// whole: `django-rest-framework==3` yields `django-rest-framework`, not `django`. An option line
// such as `-r base.txt` fails on its first character.
const base::Regex& RequirementLine() {
  static const base::LazyRegex re(R"((?i)^([a-z0-9][a-z0-9._-]*)(?:\[[a-z0-9_,. -]+\])?\s*(?:$|[<>=!~;@]))");
  return *re;
}

bool IsRequirementsFile(std::string_view name) {
  return name == "requirements.txt" || (base::HasPrefix(name, "requirements-") && base::HasSuffix(name, ".txt"));
}

// Runs from the last dot, dot included: `.gitlab-ci.yml` gives `.yml`, and `Dockerfile`, having no
// dot, gives an empty view. The result points into `name`.
std::string_view Extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// Copies the views into strings, so the finding does not depend on the lifetime of the file. The
// path becomes the sole entry of the evidence list.
profile::Finding MakeFinding(std::string_view kind, std::string_view name, std::string root, std::string_view path,
                             std::string_view detector) {
  return profile::Finding{
      std::string(kind), std::string(name), std::move(root), {std::string(path)}, std::string(detector)};
}

// The members of one JSON object, their values left undecoded; a repeated name keeps its last value. `null` is
// set when the value is JSON null instead of an object.
base::Error DecodeObject(std::string_view text, std::map<std::string, std::string>* members, bool* null) {
  json::Options o;
  o.duplicates = json::Duplicates::kLastWins;
  o.invalid_utf8 = json::InvalidText::kReplace;
  o.lone_surrogates = json::InvalidText::kReplace;
  json::Tokenizer tok(text, o);
  // Peeking leaves the token in place, so the kind can be checked first and the opening brace is
  // consumed by the Next call below.
  TOVRIK_ASSIGN_OR_RETURN(json::Token first, tok.PeekValue());
  if (first.kind == json::TokenKind::kNull) {
    *null = true;
    return base::Error();
  }
  // The kind goes into the message: a value of `["react"]` reports "cannot decode begin array as
  // an object".
  if (first.kind != json::TokenKind::kBeginObject) {
    return base::NewError("cannot decode " + std::string(json::TokenKindName(first.kind)) + " as an object");
  }
  TOVRIK_RETURN_IF_ERROR(tok.Next().error());
  for (;;) {
    TOVRIK_ASSIGN_OR_RETURN(json::Token t, tok.Next());
    if (t.kind == json::TokenKind::kEndObject) break;
    // Copied before SkipValue moves the tokenizer on, since the name is needed after that call.
    std::string name(t.text);
    // The value is stepped over as a whole and kept as raw text. A nested object can thus go
    // through DecodeObject again, and a string keeps the quotes by which IsString knows it.
    TOVRIK_ASSIGN_OR_RETURN(json::Span value, tok.SkipValue());
    (*members)[std::move(name)] = std::string(tok.Text(value));
  }
  // Without this last read, `{"a":1} {}` would be accepted as one object.
  TOVRIK_ASSIGN_OR_RETURN(json::Token end, tok.Next());
  (void)end;  // kEnd: trailing data is refused by the tokenizer
  return base::Error();
}

// True when the undecoded value is a JSON string.
bool IsString(std::string_view value) {
  // The same replacement rules as in DecodeObject, so a string with bad text that was accepted
  // there is not turned down here. One token decides, because the text holds a single JSON value.
  json::Options o;
  o.invalid_utf8 = json::InvalidText::kReplace;
  o.lone_surrogates = json::InvalidText::kReplace;
  json::Tokenizer tok(value, o);
  auto t = tok.Next();
  return t.ok() && t->kind == json::TokenKind::kString;
}

}  // namespace

std::string_view manifestEcosystem(std::string_view name) {
  // Exact names go first, then the requirements pattern, then extensions for files whose stem
  // varies by project. An empty result tells Manifests::Detect to leave the file alone.
  if (auto it = Ecosystems().find(name); it != Ecosystems().end()) return it->second;
  if (IsRequirementsFile(name)) return "python";
  const std::string_view ext = Extension(name);
  if (ext == ".csproj" || ext == ".fsproj" || ext == ".vbproj") return "nuget";
  if (ext == ".gemspec") return "bundler";
  return {};
}

// All or nothing: the first bad section or dependency returns an error and drops the frameworks
// found so far.
base::Result<std::vector<std::string>> jsonFrameworks(std::string_view content, std::string_view name) {
  std::map<std::string, std::string> doc;
  bool null = false;
  base::Error err = DecodeObject(content, &doc, &null);
  if (err) return base::WrapWithText(err, "invalid JSON manifest: " + err.message());
  if (null) return base::NewError("invalid JSON manifest: expected an object");

  static const std::vector<std::string_view> kNPMSections = {"dependencies", "devDependencies", "peerDependencies",
                                                             "optionalDependencies"};
  static const std::vector<std::string_view> kComposerSections = {"require", "require-dev"};
  // Any name other than `package.json` is read as a Composer manifest. Sections and table are
  // chosen together, so `react` under a Composer `require` is not reported.
  const bool npm = name == "package.json";
  const std::vector<std::string_view>& sections = npm ? kNPMSections : kComposerSections;
  const Table& table = npm ? NPMFrameworks() : ComposerFrameworks();

  // The set gives the sorted order and folds a framework listed in several sections into one
  // entry.
  std::set<std::string> found;
  for (std::string_view section : sections) {
    auto it = doc.find(std::string(section));
    // An absent section is normal and skipped, while one that is present but null is an error
    // below.
    if (it == doc.end()) continue;
    std::map<std::string, std::string> deps;
    bool deps_null = false;
    base::Error derr = DecodeObject(it->second, &deps, &deps_null);
    if (derr) {
      return base::WrapWithText(derr, "invalid " + std::string(section) + " dependency object: " + derr.message());
    }
    if (deps_null) return base::NewError("invalid " + std::string(section) + " dependency object: expected an object");
    for (const auto& [member, value] : deps) {
      // Checked before the table lookup, so a bad value under an unknown package fails the
      // manifest too. The map is ordered, so the error names the first bad member by name order.
      if (!IsString(value)) {
        return base::NewError("invalid " + std::string(section) + " dependency " + base::Quote(member) +
                              ": expected a version string");
      }
      if (auto hit = table.find(member); hit != table.end()) found.emplace(hit->second);
    }
  }
  return std::vector<std::string>(found.begin(), found.end());
}

std::vector<std::string> requirementsFrameworks(std::string_view text) {
  std::set<std::string> found;
  std::vector<base::Span> groups;
  size_t start = 0;
  // The exit test sits at the end so that a last line without a newline is still read. For
  // `flask\nfastapi` the first pass takes `flask` and sets `start` to 6, and the second finds no
  // newline, takes `fastapi` and stops.
  for (;;) {
    const size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    line = line.substr(0, line.find('#'));
    // Also removes the carriage return of a CRLF file and the space left before a cut comment,
    // either of which would otherwise trail the requirement.
    line = base::unicode::TrimSpace(line);
    if (RequirementLine().FindSubmatch(line, &groups)) {
      const std::string key = base::unicode::ToLower(groups[1].In(line));
      if (auto hit = PythonFrameworks().find(key); hit != PythonFrameworks().end()) found.emplace(hit->second);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return std::vector<std::string>(found.begin(), found.end());
}

base::Error Manifests::Detect(const base::Context& ctx, const profile::File& file,
                              std::vector<profile::Finding>& findings) {
  if (ctx.Done()) return ctx.Err();
  const std::string_view name = base::path::Base(file.Path);
  const std::string_view ecosystem = manifestEcosystem(name);
  if (ecosystem.empty()) return base::Error();
  const std::string root = base::path::Dir(file.Path);
  const std::string detector = Name();
  // Both are added before any content is read, so they remain in the list when the dependencies
  // turn out to be unreadable.
  findings.push_back(MakeFinding(profile::kKindEcosystem, ecosystem, root, file.Path, detector));
  findings.push_back(MakeFinding(profile::kKindLayout, "project-root", root, file.Path, detector));

  // Size is the full length of the file, so shorter content means that the end was cut off.
  const bool truncated = static_cast<int64_t>(file.Content.size()) < file.Size;
  std::vector<std::string> frameworks;
  if (name == "package.json" || name == "composer.json") {
    if (truncated) {
      return base::NewError(std::string(file.Path) + ": manifest content is truncated; dependency detection skipped");
    }
    auto got = jsonFrameworks(file.Content, name);
    if (!got.ok()) {
      const base::Error err = got.error();
      return base::WrapWithText(err, std::string(file.Path) + ": " + err.message());
    }
    frameworks = std::move(*got);
  } else if (IsRequirementsFile(name)) {
    std::string_view text = file.Content;
    if (truncated) {
      // Drops the last line, which may be incomplete: `django-rest-framework` cut after `django`
      // would be reported as Django. With no newline at all, nothing is read.
      const size_t nl = text.rfind('\n');
      text = nl == std::string_view::npos ? std::string_view() : text.substr(0, nl);
    }
    frameworks = requirementsFrameworks(text);
  }
  for (const std::string& fw : frameworks) {
    findings.push_back(MakeFinding(profile::kKindFramework, fw, root, file.Path, detector));
  }
  return ctx.Err();
}

base::Error Layout::Detect(const base::Context& ctx, const profile::File& file,
                           std::vector<profile::Finding>& findings) {
  if (ctx.Done()) return ctx.Err();
  const std::string_view name = base::path::Base(file.Path);
  const std::string dir = base::path::Dir(file.Path);
  std::string_view layout;
  std::string root = dir;
  const std::string_view ext = Extension(name);
  const std::string parent = base::path::Dir(dir);
  // Tested first, so `.github/workflows/compose.yml` is a workflow and not a compose file. A
  // Dockerfile in that directory lacks the extension and falls through to its own branch.
  if (base::path::Base(dir) == "workflows" && base::path::Base(parent) == ".github" &&
      (ext == ".yml" || ext == ".yaml")) {
    layout = "github-actions";
    // The root is the directory that holds `.github`: `svc/.github/workflows/ci.yml` gives `svc`.
    root = base::path::Dir(parent);
  } else if (name == ".gitlab-ci.yml") {
    layout = "gitlab-ci";
  } else if (name == "Dockerfile" || base::HasPrefix(name, "Dockerfile.")) {
    layout = "docker";
  } else if (name == "compose.yaml" || name == "compose.yml" || name == "docker-compose.yml" ||
             name == "docker-compose.yaml") {
    layout = "docker-compose";
  } else if (name == "Jenkinsfile") {
    layout = "jenkins";
  } else {
    return base::Error();
  }
  findings.push_back(MakeFinding(profile::kKindLayout, layout, std::move(root), file.Path, Name()));
  return base::Error();
}

std::vector<std::shared_ptr<profile::Detector>> Default() {
  RequirementLine();  // compiled here, before any worker calls Detect
  return {std::make_shared<Manifests>(), std::make_shared<Layout>()};
}

}  // namespace tovrik::detectors
