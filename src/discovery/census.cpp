/*
 * Turns file paths into census categories and gathers them into the discovery report without
 * opening a file. A path is cut to its base name, which is matched against fixed tables first and
 * the language rules after them; the path itself adds a candidate's location and the directory
 * part of the roles. Collector::Add feeds the result into running totals, groups and bounded
 * samples, and Finish turns those into the sorted lists of one shared report. ScanCensus ties the
 * collector to a scan: results arrive through Add, then warnings or a tree limit settle the
 * status.
 */
#include "discovery/census.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "json/writer.h"
#include "profile/section.h"
#include "vexalang/data/ident_tables.h"
#include "vexalang/data/type.h"
#include "vexalang/lookups.h"

namespace tovrik::discovery {
namespace {

// The most base names whose classification a census keeps.
constexpr size_t kNameMemo = 16384;

using Table = std::unordered_map<std::string_view, std::string_view>;

// Exact (case-sensitive) base names of manifests and lockfiles.
const Table& ManifestFormats() {
  // Keys and formats are views of string literals, so what a lookup returns outlives the call and
  // can be kept in a NameClass.
  static const Table t = {
      {"pom.xml", "maven"},
      {"build.gradle", "gradle"},
      {"build.gradle.kts", "gradle"},
      {"package.json", "npm"},
      {"package-lock.json", "npm_lock"},
      {"npm-shrinkwrap.json", "npm_lock"},
      {"yarn.lock", "yarn_lock"},
      {"pnpm-lock.yaml", "pnpm_lock"},
      {"bun.lock", "bun_lock"},
      {"bun.lockb", "bun_lock"},
      {"pyproject.toml", "python"},
      {"requirements.txt", "python_requirements"},
      {"setup.py", "python"},
      {"setup.cfg", "python"},
      {"Pipfile", "pipenv"},
      {"Pipfile.lock", "pipenv_lock"},
      {"poetry.lock", "poetry_lock"},
      {"uv.lock", "uv_lock"},
      {"Gemfile", "bundler"},
      {"Gemfile.lock", "bundler_lock"},
      {"composer.json", "composer"},
      {"composer.lock", "composer_lock"},
      {"packages.config", "nuget"},
      {"packages.lock.json", "nuget_lock"},
      {"pubspec.yaml", "dart"},
      {"pubspec.lock", "dart_lock"},
      {"Package.swift", "swift"},
      {"Package.resolved", "swift_lock"},
      {"mix.exs", "elixir"},
      {"mix.lock", "elixir_lock"},
      {"build.sbt", "sbt"},
      {"go.mod", "go"},
      {"go.sum", "go_checksums"},
      {"Cargo.toml", "cargo"},
      {"Cargo.lock", "cargo_lock"},
  };
  return t;
}

// Lower-cased base names of configuration shared by several projects.
const Table& SharedConfigurationFormats() {
  // Keys must be written in lower case, because the lookup uses the lowered name:
  // "Directory.Build.props" is found as "directory.build.props", and a key with a capital would
  // match nothing.
  static const Table t = {
      {"global.json", "dotnet_sdk"},
      {"directory.build.props", "msbuild"},
      {"directory.build.targets", "msbuild"},
      {"directory.packages.props", "nuget"},
      {"nuget.config", "nuget"},
      {"settings.gradle", "gradle_workspace"},
      {"settings.gradle.kts", "gradle_workspace"},
      {"gradle.properties", "gradle"},
      {"gradle-wrapper.properties", "gradle_wrapper"},
      {"toolchains.xml", "maven_toolchains"},
      {"settings.xml", "maven_settings"},
      {"go.work", "go_workspace"},
      {"go.work.sum", "go_workspace_checksums"},
      {"pnpm-workspace.yaml", "pnpm_workspace"},
      {".npmrc", "npm"},
      {".yarnrc.yml", "yarn"},
      {".gitattributes", "git_attributes"},
  };
  return t;
}

// Lower-cased extensions of build outputs and packages.
const Table& ArtifactFormats() {
  // Keys start with the dot and hold no second one, since Extension cuts at the last dot:
  // "app.tar.gz" is looked up as ".gz", and a ".tar.gz" row could not match.
  static const Table t = {
      {".dll", "dotnet_or_native_library"},
      {".exe", "executable"},
      {".so", "shared_library"},
      {".dylib", "shared_library"},
      {".a", "static_library"},
      {".lib", "static_library"},
      {".jar", "java_archive"},
      {".war", "java_web_archive"},
      {".ear", "java_enterprise_archive"},
      {".class", "java_bytecode"},
      {".whl", "python_wheel"},
      {".nupkg", "nuget_package"},
      {".snupkg", "nuget_symbols"},
      {".zip", "zip_archive"},
      {".tar", "tar_archive"},
      {".gz", "gzip_archive"},
      {".tgz", "gzip_archive"},
      {".bz2", "bzip2_archive"},
      {".xz", "xz_archive"},
      {".7z", "7z_archive"},
      {".rar", "rar_archive"},
      {".deb", "debian_package"},
      {".rpm", "rpm_package"},
      {".apk", "android_or_alpine_package"},
      {".wasm", "webassembly"},
  };
  return t;
}

// An empty view means "not in the table", which works as long as no row has an empty format.
std::string_view Lookup(const Table& t, std::string_view key) {
  auto it = t.find(key);
  return it == t.end() ? std::string_view() : it->second;
}

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The text from the last "." of the base name, empty when it has none.
std::string_view Extension(std::string_view base) {
  // A leading dot counts too, so ".npmrc" is its own extension.
  const size_t dot = base.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : base.substr(dot);
}

std::string RootOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return base::path::Clean(path.substr(0, slash));
}

// One or more non-empty parts separated by ".", each of decimal digits only.
bool NumericVersion(std::string_view s) {
  // `part` counts the digits since the last dot. "1.1" passes, "1..2" fails at the second dot
  // because `part` is still 0, and "1." fails at the final check.
  if (s.empty()) return false;
  size_t part = 0;
  for (char c : s) {
    if (c == '.') {
      if (part == 0) return false;
      part = 0;
    } else if (base::IsDigitASCII(c)) {
      ++part;
    } else {
      return false;
    }
  }
  return part > 0;
}

// `lower` is the base name lower-cased.
vexalang::data::LanguageList ExtensionCandidates(std::string_view lower) {
  // Tries the longest extension first and then shorter ones: "a.tar.gz" asks for ".tar.gz" before
  // ".gz". The first one with languages wins, so a compound extension takes precedence over its
  // last part.
  const size_t first = lower.find('.');
  if (first == std::string::npos) return {};
  for (size_t i = first; i < lower.size(); ++i) {
    if (lower[i] != '.') continue;
    auto langs = vexalang::data::ExtensionLanguages(lower.substr(i));
    if (!langs.empty()) return langs;
  }
  return {};
}

// Programming and markup share one category, so a name that fits languages of both types still
// gets a clear answer in ClassifyName.
std::string_view CategoryOfType(int type) {
  switch (type) {
    case vexalang::data::kTypeData: return "data_candidate";
    case vexalang::data::kTypeProgramming:
    case vexalang::data::kTypeMarkup: return "source_candidate";
    case vexalang::data::kTypeProse: return "documentation_candidate";
    default: return "unclassified";
  }
}

// Whether a directory of the path (an element before its last) is named "test", "tests" or "__tests__", and
// whether its base name is one of a test. The names looked for are ASCII without "i" or "k", and the only runes
// beyond ASCII that lower-case into ASCII become "i" (U+0130) or "k" (U+212A): folding the ASCII letters alone finds
// exactly what lower-casing every rune would.
bool TestDirectory(std::string_view path) {
  // An element is compared only when a "/" follows it, so "a/test" is not a match while "a/test/"
  // is. The caller has to keep the final slash of a directory.
  size_t start = 0;
  for (size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', start)) {
    const std::string_view dir = path.substr(start, slash - start);
    if (base::EqualFoldASCII(dir, "test") || base::EqualFoldASCII(dir, "tests") ||
        base::EqualFoldASCII(dir, "__tests__")) {
      return true;
    }
    start = slash + 1;
  }
  return false;
}

// The suffix may be the whole name, so "spec.cs" counts. Python needs both ends to match:
// "test_x.py" counts, "x_test.py" and "test_a.pyc" do not.
bool TestName(std::string_view name) {
  for (std::string_view suffix : {"_test.go", "test.java", "tests.java", "test.cs", "tests.cs", "spec.cs"}) {
    if (base::HasSuffixFoldASCII(name, suffix)) return true;
  }
  return base::HasPrefixFoldASCII(name, "test_") && base::HasSuffixFoldASCII(name, ".py");
}

// The lower-cased form of a base name: ASCII letters alone for an ASCII name (the common case, and what full case
// mapping gives for it), else every rune.
std::string LowerName(std::string_view name) {
  // The cast matters where char is signed: a byte from 0x80 up would be negative there and pass
  // for ASCII.
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return base::unicode::ToLower(name);
  }
  std::string lower(name);
  for (char& c : lower) c = base::ToLowerASCII(c);
  return lower;
}

}  // namespace

namespace internal {

// The order of the rules decides the result, and the first match returns. Fixed names and
// extensions come before the language rules, so "package.json" becomes a manifest instead of
// whatever its extension would give. The texts returned are literals or table entries, not pieces
// of `name` or of the local lowered copy, which lets the collector keep the result after this
// call.
NameClass ClassifyName(std::string_view name) {
  const std::string lower_name = LowerName(name);
  const std::string_view lower_ext = Extension(lower_name);
  auto candidate = [](std::string_view category, std::string_view format, std::string_view basis) {
    return NameClass{category, basis, format, true};
  };

  // Looked up with the name as given, not lowered: "Cargo.toml" is a manifest, while "cargo.toml"
  // falls through to the language rules.
  if (auto format = Lookup(ManifestFormats(), name); !format.empty()) {
    return candidate("manifest", format, "filename");
  }
  if (lower_ext == ".sln" || lower_ext == ".slnx") {
    return candidate("shared_configuration", "dotnet_solution", "extension");
  }
  if (lower_ext == ".csproj" || lower_ext == ".fsproj" || lower_ext == ".vbproj") {
    return candidate("manifest", "dotnet", "extension");
  }
  if (auto format = Lookup(SharedConfigurationFormats(), lower_name); !format.empty()) {
    return candidate("shared_configuration", format, "filename");
  }
  if (auto format = Lookup(ArtifactFormats(), lower_ext); !format.empty()) {
    // Without this exception "makefile.a" would count as a static library because of its
    // extension. It returns a plain source name, not a candidate.
    if (base::HasPrefix(lower_name, "makefile.")) return NameClass{"source_candidate", "filename", {}, false};
    return candidate("artifact", format, "extension");
  }
  // Covers versioned libraries, whose last extension is just a number. In "libssl.so.1.1" the
  // match is at 6, and the text from 10 on, "1.1", must be a numeric version. Requiring a position
  // above 0 rejects ".so.1", which has no library name.
  if (const size_t so = lower_name.rfind(".so.");
      so != std::string::npos && so > 0 && NumericVersion(std::string_view(lower_name).substr(so + 4))) {
    return candidate("artifact", "shared_library", "filename");
  }

  std::string_view basis = "vexa_filename";
  // Whole-name rules get the original spelling and win over extensions, which are tried on the
  // lowered name. `basis` records which of the two gave the languages.
  vexalang::data::LanguageList langs = vexalang::data::FilenameLanguages(name);
  if (langs.empty()) {
    basis = "vexa_extension";
    langs = ExtensionCandidates(lower_name);
  }
  if (langs.empty()) return NameClass{"unclassified", "no_name_match", {}, false};
  const std::string_view category = CategoryOfType(vexalang::data::LanguageType(langs[0]));
  // Several languages are fine as long as their types lead to the same category. "README.md" fits
  // both a prose and a non-prose language, so it ends as ambiguous rather than taking the first
  // one.
  for (size_t i = 1; i < langs.size(); ++i) {
    if (CategoryOfType(vexalang::data::LanguageType(langs[i])) != category) {
      return NameClass{"unclassified", "ambiguous_name", {}, false};
    }
  }
  return NameClass{category, basis, {}, false};
}

Classification ClassifyPath(std::string_view path, const NameClass& n) {
  Classification c{n.category, n.basis, std::nullopt};
  if (n.candidate) {
    // The values follow the member order of Candidate. The first five are all strings, so swapping
    // two would still compile and put texts in the wrong fields. The size is unknown here and
    // stays 0 until Add sets it.
    c.candidate = Candidate{std::string(path),     RootOf(path),         std::string(n.category),
                            std::string(n.format), std::string(n.basis), 0};
  }
  return c;
}

}  // namespace internal

// Classifies from scratch on each call and touches no collector state; Add takes the same two
// steps but remembers the first.
Classification ClassifyCandidate(std::string_view path) {
  return internal::ClassifyPath(path, internal::ClassifyName(BaseName(path)));
}

Collector::Collector(std::string_view mode, std::string_view tree, int64_t max_tree_size)
    : report_(std::make_shared<Report>()) {
  report_->source.mode = std::string(mode);
  report_->source.tree = std::string(tree);
  // Any mode other than "git" is described as a live directory.
  report_->source.consistency = mode == "git" ? "selected_git_tree" : "live_directory_metadata";
  report_->scope.max_tree_size = max_tree_size;
}

void Collector::SetCommit(std::string_view commit) {
  // A rejected id leaves the commit as it was, normally empty, and then the JSON has no commit
  // member.
  if (commit.empty() || commit.find_first_not_of('0') == std::string_view::npos) return;
  report_->source.commit = base::ToLowerASCII(commit);
}

Group& Collector::GroupOf(Groups& groups, std::string_view name, std::string_view basis) {
  // The transparent comparison searches with views, so the key strings are built only when the
  // group is new.
  auto it = groups.find(std::pair<std::string_view, std::string_view>(name, basis));
  if (it == groups.end()) {
    GroupKey key{std::string(name), std::string(basis)};
    it = groups.emplace(key, discovery::Group{key.first, key.second, 0, 0}).first;
  }
  return it->second;
}

void Collector::Count(Groups& groups, std::string_view name, std::string_view basis, int64_t size) {
  discovery::Group& g = GroupOf(groups, name, basis);
  ++g.files;
  g.bytes += size;
}

// A file counts in the inventory and in one category, and may also count as a candidate and in
// several roles. The steps share the NameEntry of the base name, so repeated names skip
// classification.
void Collector::Add(const File& file) {
  Report& r = *report_;
  ++r.inventory.files;
  r.inventory.bytes += file.Size;

  const std::string_view name = BaseName(file.Path);
  // `fresh` serves this call alone when the memo is full. `named` then points to it, and the code
  // below works the same for remembered and unremembered names.
  NameEntry fresh;
  NameEntry* named = &fresh;
  if (auto known = names_.find(name); known != names_.end()) {
    named = &known->second;
  } else {
    fresh.cls = internal::ClassifyName(name);
    fresh.test_name = TestName(name);
    if (names_.size() < kNameMemo) named = &names_.emplace(std::string(name), fresh).first->second;
  }
  Classification c = internal::ClassifyPath(file.Path, named->cls);
  // Category and basis come from the base name alone, so the group found for one path holds for
  // later paths with that name. GroupOf creates the group here, before the first count.
  if (named->category == nullptr) named->category = &GroupOf(categories_, c.category, c.basis);
  ++named->category->files;
  named->category->bytes += file.Size;
  if (c.candidate) {
    Candidate cand = std::move(*c.candidate);
    cand.bytes = file.Size;
    Count(candidate_kinds_, cand.kind, cand.basis, file.Size);
    auto it = heaps_.find(cand.kind);
    if (it == heaps_.end()) {
      it = heaps_.emplace(cand.kind, base::BoundedHeap<Candidate, PathKey>(kEvidenceLimitPerKind)).first;
    }
    // Copied before Offer, which takes the candidate over by move; the omission count below still
    // needs the kind.
    const std::string kind = cand.kind;
    // Read before the offer: a full heap drops one path per offer, either the new one or one it
    // held. With 300 manifests the first 256 fill it and the other 44 offers each add one
    // omission.
    const bool full = it->second.full();
    it->second.Offer(std::move(cand));
    if (full) ++r.omitted_candidates[kind];
  }

  // An attribute settles the question either way. When it says false, nothing is counted and the
  // path rule is not asked, so a file under "vendor/" can be declared as not vendored.
  if (file.Vendored.has_value()) {
    if (*file.Vendored) countRole(kVendoredByAttribute, file.Size);
  } else if (file.VendorPath.has_value() ? *file.VendorPath : vexalang::IsVendor(file.Path)) {
    countRole(kVendoredByPath, file.Size);
  }
  if (file.Generated.value_or(false)) countRole(kGeneratedByAttribute, file.Size);
  // Same precedence as for vendored: attribute, then the path answer supplied with the record,
  // then the path rule.
  if (file.Documentation.has_value()) {
    if (*file.Documentation) countRole(kDocumentationByAttribute, file.Size);
  } else if (file.DocumentationPath.has_value() ? *file.DocumentationPath : vexalang::IsDocumentation(file.Path)) {
    countRole(kDocumentationByPath, file.Size);
  }
  if (named->test_name || testDirectory(file.Path)) countRole(kTestCandidate, file.Size);
}

void Collector::countRole(Role role, int64_t size) {
  // Indexed by Role, so the rows must stay in the order of the enum; a misplaced row would file
  // counts under another role's name.
  static constexpr std::pair<std::string_view, std::string_view> kRoles[kRoleCount] = {
      {"vendored", "gitattributes"},      {"vendored", "vexa_path"},      {"generated", "gitattributes"},
      {"documentation", "gitattributes"}, {"documentation", "vexa_path"}, {"test_candidate", "path_name"},
  };
  discovery::Group*& g = role_groups_[role];
  // Groups are made on the first count, so a role that no file has does not appear in the report.
  if (g == nullptr) g = &GroupOf(roles_, kRoles[role].first, kRoles[role].second);
  ++g->files;
  g->bytes += size;
}

bool Collector::testDirectory(std::string_view path) {
  const size_t slash = path.rfind('/');
  // Keeps the final "/" so that TestDirectory also compares the innermost directory. A root file
  // gives an empty text, which equals the initial `last_directory_` and its answer, false.
  const std::string_view directory = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  if (directory != last_directory_) {
    last_directory_.assign(directory);
    last_directory_tests_ = TestDirectory(directory);
  }
  return last_directory_tests_;
}

void Collector::Omit(std::string_view reason) { ++report_->omissions[std::string(reason)]; }

// MarkPartial instead of an assignment, because a census already skipped has to stay skipped.
void Collector::Partial(std::string_view reason) {
  profile::MarkPartial(report_->status);
  ++report_->omissions[std::string(reason)];
}

// Overrides whatever status was set before; the counts gathered so far stay in the report.
void Collector::Skip(std::string_view reason) {
  report_->status = profile::Spell(profile::Status::kSkipped);
  ++report_->omissions[std::string(reason)];
}

// Hands out the collector's own report, not a copy, so a later Partial or Skip shows in a section
// already returned. The lists are rebuilt from the collector's state, which makes a second call
// give the same result.
profile::SectionPtr Collector::Finish() {
  Report& r = *report_;
  auto groups = [](const Groups& m) {
    std::vector<Group> out;
    out.reserve(m.size());
    for (const auto& [key, g] : m) out.push_back(g);
    return out;
  };
  r.categories = groups(categories_);
  r.roles = groups(roles_);
  r.candidate_counts = groups(candidate_kinds_);
  // Without this a second call would append the sample again.
  r.candidates.clear();
  for (const auto& [kind, heap] : heaps_) {
    for (Candidate& c : heap.Sorted()) r.candidates.push_back(std::move(c));
  }
  // The heaps were appended kind by kind; this merges them into one order by path, independent of
  // the order in which files arrived.
  std::sort(r.candidates.begin(), r.candidates.end(),
            [](const Candidate& a, const Candidate& b) { return std::tie(a.path, a.kind) < std::tie(b.path, b.kind); });
  // Only "complete" is lowered here, so a skipped census is not turned into a partial one.
  if (!r.omitted_candidates.empty() && profile::Is(r.status, profile::Status::kComplete))
    r.status = profile::Spell(profile::Status::kPartial);
  return report_;
}

std::unique_ptr<Collector> New(std::string_view mode, std::string_view tree, int64_t max_tree_size) {
  return std::make_unique<Collector>(mode, tree, max_tree_size);
}

namespace {

// The census in a scan: a result's discovery record, or the omission of a file that has none (an omission the
// scan names makes the census partial).
class ScanCensus final : public scanner::Accumulator {
 public:
  // Its Add reads the result's discovery record only and touches its own state only.
  explicit ScanCensus(std::unique_ptr<Collector> census)
      : Accumulator({.mergesApart = true}), census_(std::move(census)) {}

  // A result with neither a discovery record nor a path is passed over. A symbolic link, for
  // example, ends up in Omit as "non_regular_file" and leaves the status alone.
  base::Error Add(scanner::result& r) override {
    if (r.discoveryFile) {
      census_->Add(*r.discoveryFile);
    } else if (!r.path.empty()) {
      if (!r.omission.empty()) {
        census_->Partial(r.omission);
      } else {
        census_->Omit(scanner::OmissionReason(r));
      }
    }
    return base::Error();
  }

  // The run's warnings in their order: a tree-size limit skips the census, unsupported attributes make it partial.
  base::Error Finish(const scanner::FinishContext& fc) override {
    // Set before the warnings are read; a Partial below still reaches it, since the section is the
    // collector's shared report.
    fc.report->discovery = census_->Finish();
    // If both codes occur, the result is "skipped" in either order: Skip overrides partial, and
    // Partial does not undo a skip. Repeated warnings are counted one by one.
    for (const profile::Warning& w : fc.report->warnings) {
      if (w.code == scanner::kTreeSizeLimit) {
        census_->Skip(scanner::kTreeSizeLimit);
        fc.report->discovery = census_->Finish();
      } else if (w.code == "unsupported_gitattributes") {
        census_->Partial("unsupported_gitattributes");
      }
    }
    return base::Error();
  }

  base::Error FinishTreeLimit(const scanner::FinishContext& fc) override {
    // Skipping first means Finish already sees the final status.
    census_->Skip(scanner::kTreeSizeLimit);
    fc.report->discovery = census_->Finish();
    return base::Error();
  }

 private:
  std::unique_ptr<Collector> census_;
};

}  // namespace

base::Result<std::unique_ptr<scanner::Accumulator>> NewCensus(const scanner::CollectorSetup& setup) {
  // Missing options and a limit of zero or below both fall back to the default.
  const int64_t max_tree = setup.options != nullptr && setup.options->MaxTreeSize > 0 ? setup.options->MaxTreeSize
                                                                                      : scanner::kDefaultMaxTreeSize;
  auto c = New(setup.source.mode.empty() ? "directory" : setup.source.mode, setup.source.tree, max_tree);
  if (setup.source.mode == "git") c->SetCommit(setup.source.commit);
  return std::unique_ptr<scanner::Accumulator>(std::make_unique<ScanCensus>(std::move(c)));
}

void Report::WriteJson(json::Writer& w) const { json::WriteJson(w, *this); }

}  // namespace tovrik::discovery
