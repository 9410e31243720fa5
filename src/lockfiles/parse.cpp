// Reading one lockfile into the little the checks need, and the npm check that compares the declared direct
// tables of a package.json with the direct tables the lockfile records for the same package. Anything outside
// the supported subset ends "unsupported" with a reason; nothing here fails.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string_view>

#include "base/strings.h"
#include "base/utf8.h"
#include "base/vocabulary.h"
#include "declarations/strict.h"
#include "lockfiles/internal.h"
#include "projects/kinds.h"

namespace tovrik::lockfiles::internal {
namespace {

// The package types a NuGet lock file's entry may state, compared lower-cased.
enum class NuGetPackageType : uint8_t { kDirect, kProject, kTransitive, kCentralTransitive };
// The words stand in the same order as the enumerators and are all lower case, since parseNuGet
// lower-cases a type before looking it up: "CentralTransitive" is sought as "centraltransitive". A
// new kind needs its word at the matching place.
inline constexpr std::string_view kNuGetPackageTypes[] = {"direct", "project", "transitive", "centraltransitive"};
// The argument only selects this overload by its type; its value is not read.
constexpr std::span<const std::string_view> WordsOf(NuGetPackageType) { return kNuGetPackageTypes; }

// The version stays empty when the failure comes before a version has been accepted; later
// failures pass it on, so a report can still name it.
ParsedLock unsupported(std::string reason, std::string version = "") {
  ParsedLock p;
  p.state = "unsupported";
  p.reason = std::move(reason);
  p.version = std::move(version);
  return p;
}

// The checks run from the outside in, and the first that fails names the reason. Nothing is filled
// into the result until the root entry's tables have passed, so an unsupported lock carries no
// partial tables.
ParsedLock parseNPM(const json::Value& doc) {
  const json::Value* v = doc.Find("lockfileVersion");
  std::optional<int64_t> n = v != nullptr ? integer(*v) : std::nullopt;
  // Only a number written as a plain 2 or 3 gets past this: the string "3" and the number 2.0 both
  // leave n empty and end with the same reason as version 1.
  if (!n || (*n != 2 && *n != 3)) return unsupported("unsupported-npm-lockfile-version");
  const std::string version = std::to_string(*n);
  const json::Value* packages = doc.Find("packages");
  if (packages == nullptr || !packages->is_object()) return unsupported("npm-packages-table-missing", version);
  const json::Value* root = packages->Find("");
  if (root == nullptr || !root->is_object()) return unsupported("npm-root-package-entry-missing", version);
  // A bad table in the root entry rejects the whole lockfile here, while one in a member entry
  // shows up only when npmMember reads that member.
  auto [tables, reason] = npmDirectTables(*root);
  if (!reason.empty()) return unsupported(reason, version);
  ParsedLock p;
  p.state = "supported";
  p.version = version;
  p.npmRoot = std::move(tables);
  // Only workspace-member entries are ever looked up again; installed-package entries (most of a lockfile) are
  // not kept.
  json::Value members = json::Value::Object();
  for (const auto& m : packages->members()) {
    // Both tests are needed: "node_modules/a" is dropped by the prefix,
    // "packages/x/node_modules/b" by the search, and "packages/x" is kept.
    if (!base::HasPrefix(m.name, "node_modules/") && m.name.find("/node_modules/") == std::string::npos) {
      members.members().push_back(json::Value::Member{m.name, m.value});  // names are unique
    }
  }
  p.npmPackages = std::move(members);
  return p;
}

// Every target and package is checked, but only the target count, the direct ids and the extended
// kinds are kept. One bad entry makes the whole lockfile unsupported.
ParsedLock parseNuGet(const json::Value& doc) {
  const json::Value* v = doc.Find("version");
  std::optional<int64_t> n = v != nullptr ? integer(*v) : std::nullopt;
  if (!n || (*n != 1 && *n != 2)) return unsupported("unsupported-nuget-lockfile-version");
  const std::string version = std::to_string(*n);
  const json::Value* deps = doc.Find("dependencies");
  if (deps == nullptr || !deps->is_object() || deps->size() == 0) return unsupported("nuget-targets-missing", version);
  // Targets and packages are walked in ascending key order, so which fault is named does not depend on the
  // file's member order.
  std::vector<const json::Value::Member*> targets;
  // The pointers refer into doc, which is not changed while they are in use, so sorting moves no
  // JSON values.
  for (const auto& m : deps->members()) targets.push_back(&m);
  auto byName = [](const json::Value::Member* a, const json::Value::Member* b) { return a->name < b->name; };
  std::sort(targets.begin(), targets.end(), byName);
  // These two sets span all targets, so an id that is direct in several of them is listed once,
  // and the lists copied from them below come out sorted.
  std::set<std::string> direct;
  std::set<std::string> extended;
  for (const json::Value::Member* t : targets) {
    if (!t->value.is_object()) return unsupported("invalid-nuget-target", version);
    std::vector<const json::Value::Member*> packages;
    for (const auto& m : t->value.members()) packages.push_back(&m);
    std::sort(packages.begin(), packages.end(), byName);
    // Starts empty for each target: "Foo" and "foo" in one target are a duplicate, but the same id
    // in two targets is normal.
    std::set<std::string> seen;
    for (const json::Value::Member* pkg : packages) {
      const std::string id = base::ToLowerASCII(pkg->name);
      if (!seen.insert(id).second) return unsupported("duplicate-nuget-package-id", version);
      if (!pkg->value.is_object()) return unsupported("invalid-nuget-package-entry", version);
      const json::Value* type = pkg->value.Find("type");
      if (type == nullptr || !type->is_string()) return unsupported("nuget-package-type-missing", version);
      const std::optional<NuGetPackageType> kind =
          base::ParseWord<NuGetPackageType>(base::ToLowerASCII(type->string_value()));
      if (!kind) return unsupported("unsupported-nuget-package-type", version);
      // Direct and transitive entries are the ordinary case; the other two kinds are noted by
      // their word so that a caller can tell they occurred.
      if (*kind == NuGetPackageType::kProject || *kind == NuGetPackageType::kCentralTransitive) {
        extended.insert(std::string(base::Spell(*kind)));
      }
      if (*kind == NuGetPackageType::kDirect) direct.insert(id);
    }
  }
  ParsedLock p;
  p.state = "supported";
  p.version = version;
  p.nuget.Targets = static_cast<int64_t>(targets.size());
  p.nuget.Direct.assign(direct.begin(), direct.end());
  p.nuget.ExtendedKinds.assign(extended.begin(), extended.end());
  return p;
}

// Covers U+0000 to U+001F, then U+007F together with U+0080 to U+009F. The second range has to be
// tested on decoded runes, because in UTF-8 those above U+007F take two bytes.
bool isControl(base::utf8::Rune r) { return r <= 0x1F || (r >= 0x7F && r <= 0x9F); }

// Spelled out as ASCII ranges so that the locale has no say and bytes of multi-byte characters are
// refused.
bool identifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

}  // namespace

// The JSON is validated before the ecosystem is looked at, so malformed content gives
// "invalid-lockfile-json" even for an ecosystem that is not supported.
ParsedLock parseLock(std::string_view ecosystem, std::string_view content) {
  auto doc = declarations::ValidateJSON(content);
  if (!doc.ok()) return unsupported("invalid-lockfile-json");
  if (ecosystem == "npm") return parseNPM(*doc);
  if (ecosystem == "nuget") return parseNuGet(*doc);
  return unsupported("unsupported-ecosystem");
}

// All or nothing: the first bad table or entry discards what was gathered and returns its reason,
// so callers must test the reason before using the tables. An absent table gets no key in the
// result, whereas an empty one gets an empty table; compareNPM treats the two alike.
std::pair<Tables, std::string> npmDirectTables(const json::Value& entry) {
  Tables out;
  for (std::string_view name : kDirectTableNames) {
    const json::Value* t = entry.Find(name);
    if (t == nullptr) continue;
    if (!t->is_object()) return {Tables(), "invalid-npm-direct-table"};
    Table table;
    for (const auto& m : t->members()) {
      if (!m.value.is_string() || !safeNPMReportName(m.name)) return {Tables(), "invalid-npm-direct-entry"};
      table[m.name] = m.value.string_value();
    }
    out[std::string(name)] = std::move(table);
  }
  return {std::move(out), ""};
}

// A member the lock does not list is "indeterminate", as is any lookup in a lock without
// npmPackages; an entry that exists but cannot be read is "unsupported".
MemberOutcome npmMember(const ParsedLock& lock, std::string_view member) {
  const json::Value* entry = lock.npmPackages ? lock.npmPackages->Find(member) : nullptr;
  if (entry == nullptr) return {Tables(), "indeterminate", "npm-workspace-lock-member-entry-missing"};
  if (!entry->is_object()) return {Tables(), "unsupported", "invalid-npm-package-descriptor"};
  auto [tables, reason] = npmDirectTables(*entry);
  if (!reason.empty()) return {Tables(), "unsupported", reason};
  return {std::move(tables), "supported", ""};
}

std::string checkName(std::string_view ecosystem) {
  if (ecosystem == "npm") return std::string(kCheckNPM);
  if (ecosystem == "nuget") return std::string(kCheckNuGet);
  return std::string(kCheckOther);
}

// The budget is tested before the ecosystem, so compareNPM is entered from here with at least one
// name to spend. Only npm is compared in this function: "nuget" also reaches the last return,
// though under its own check name. Both early returns consume nothing.
Comparison compare(std::string_view ecosystem, int64_t budget, const ProjectRecord& record, const Tables& locked) {
  if (budget <= 0) {
    return {0, "package-name-limit",
            Check{checkName(ecosystem),
                  std::string(kCheckIndeterminate),
                  0,
                  {},
                  {},
                  {},
                  "The package-name comparison budget was exhausted."}};
  }
  if (ecosystem == "npm") return compareNPM(budget, record, locked);
  return {0, "unsupported-ecosystem",
          Check{checkName(ecosystem),
                std::string(kCheckIndeterminate),
                0,
                {},
                {},
                {},
                "The ecosystem is outside the supported comparison subset."}};
}

// Rebuilds the declared tables from the project's references, then compares them with the locked
// ones table by table. Each declared name costs one unit of budget, and so does each name found
// only in the lock.
Comparison compareNPM(int64_t budget, const ProjectRecord& record, const Tables& locked) {
  Check c{std::string(kCheckNPM), std::string(kCheckMatch), 0, {}, {}, {}, std::string(kNPMExplanation)};
  Tables declared;
  bool uncertain = false;
  for (const declarations::Reference& ref : record.Project.References) {
    if (ref.Kind != projects::kinds::kNpmDependency && ref.Kind != projects::kinds::kNpmLocalDependency &&
        ref.Kind != projects::kinds::kNpmWorkspaceDependency) {
      continue;
    }
    std::optional<std::pair<std::string, std::string>> split;
    // The condition is the name of the table the declaration came from, such as "devDependencies",
    // so without it the entry cannot be placed. Local and workspace dependencies never get a split
    // and always leave the result uncertain.
    if (ref.Kind == projects::kinds::kNpmDependency && ref.State == "declared" && !ref.Condition.empty()) {
      split = splitNPMDeclaration(ref.Value);
    }
    if (!split) {
      uncertain = true;
      continue;
    }
    Table& t = declared[ref.Condition];
    auto [it, inserted] = t.emplace(split->first, split->second);
    // emplace keeps the first range. A repeat with the same range changes nothing, but a different
    // one leaves it open which range applies.
    if (!inserted && it->second != split->second) uncertain = true;
  }
  // Set before the comparison, which still runs and fills the lists; the status step at the end
  // leaves "indeterminate" in place.
  if (!record.Parsed || !record.Complete || uncertain) c.Status = kCheckIndeterminate;
  // Stands in for a table absent on either side, so its names on the other side come out as
  // missing or unexpected.
  static const Table kEmpty;
  int64_t k = 0;
  for (std::string_view name : kDirectTableNames) {
    auto d = declared.find(std::string(name));
    auto l = locked.find(std::string(name));
    const Table& D = d != declared.end() ? d->second : kEmpty;
    const Table& L = l != locked.end() ? l->second : kEmpty;
    for (const auto& [pkg, range] : D) {
      // With budget 1 and two names, the first is compared, the second makes k 2 and stops the
      // loop. The result then reports the budget as consumed, not k, and keeps the differences
      // found so far.
      if (++k > budget) {
        c.Status = kCheckIndeterminate;
        sortCheckNames(c);
        return {budget, "package-name-limit", std::move(c)};
      }
      ++c.Compared;
      auto found = L.find(pkg);
      if (found == L.end()) {
        c.Missing.push_back(pkg);
      } else if (found->second != range) {
        // Ranges are compared as text, not by meaning: "^1.0.0" and "1.0.0" are a mismatch.
        c.Mismatched.push_back(pkg);
      }
    }
    for (const auto& [pkg, spec] : L) {
      // Names on both sides were charged in the loop above and must not be counted twice.
      if (D.count(pkg) != 0) continue;
      if (++k > budget) {
        c.Status = kCheckIndeterminate;
        sortCheckNames(c);
        return {budget, "package-name-limit", std::move(c)};
      }
      c.Unexpected.push_back(pkg);
    }
  }
  if ((!c.Missing.empty() || !c.Mismatched.empty() || !c.Unexpected.empty()) && c.Status != kCheckIndeterminate) {
    c.Status = kCheckDifferent;
  }
  sortCheckNames(c);
  return {k, "", std::move(c)};
}

// Splits "name@range" at the separating "@", and gives nothing unless both halves pass their
// character rules.
std::optional<std::pair<std::string, std::string>> splitNPMDeclaration(std::string_view value) {
  size_t at = std::string_view::npos;
  if (!value.empty() && value.front() == '@') {
    const size_t slash = value.find('/');
    if (slash == std::string_view::npos || slash < 2) return std::nullopt;
    // Searching from the slash skips the "@" that opens the scope: in "@scope/pkg@~2.1.0" the
    // slash is at 6 and the separator at 10.
    at = value.find('@', slash);
  } else {
    at = value.find('@');
  }
  if (at == std::string_view::npos || at == 0 || at + 1 >= value.size()) return std::nullopt;
  std::string_view name = value.substr(0, at);
  std::string_view range = value.substr(at + 1);
  if (!safeNPMName(name) || !safeNPMRange(range)) return std::nullopt;
  return std::make_pair(std::string(name), std::string(range));
}

bool safeNPMIdentifier(std::string_view text) {
  // all_of is true for an empty range, so emptiness needs its own test.
  return !text.empty() && std::all_of(text.begin(), text.end(), identifierChar);
}

bool safeNPMName(std::string_view name) {
  if (name.empty() || name.size() > 214) return false;
  if (name.front() != '@') return safeNPMIdentifier(name);
  std::string_view rest = name.substr(1);
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  // A second slash, as in "@a/b/c", fails here because "/" is not an identifier character.
  return safeNPMIdentifier(rest.substr(0, slash)) && safeNPMIdentifier(rest.substr(slash + 1));
}

bool safeNPMRange(std::string_view text) {
  if (text.empty() || text.size() > 1024) return false;
  static constexpr std::string_view kExtra = ".-_+*^~<>=| ";
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kExtra.find(c) != std::string_view::npos;
  });
}

// Looser than safeNPMName, as it admits any valid UTF-8 without control characters. The limit of
// 256 counts bytes, not characters.
bool safeNPMReportName(std::string_view text) {
  if (text.empty() || text.size() > 256 || !base::utf8::Valid(text)) return false;
  size_t i = 0;
  while (i < text.size()) {
    const base::utf8::Decoded d = base::utf8::DecodeRune(text.substr(i));
    if (isControl(d.rune)) return false;
    // The fallback of one byte keeps the loop moving if a decode reports no width.
    i += d.width > 0 ? static_cast<size_t>(d.width) : 1;
  }
  return true;
}

// The lists are gathered table by table, so they need one sort over all tables. Repeats stay: a
// name missing from two tables is listed twice.
void sortCheckNames(Check& check) {
  std::sort(check.Missing.begin(), check.Missing.end());
  std::sort(check.Mismatched.begin(), check.Mismatched.end());
  std::sort(check.Unexpected.begin(), check.Unexpected.end());
}

}  // namespace tovrik::lockfiles::internal
