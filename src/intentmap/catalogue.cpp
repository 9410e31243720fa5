/*
 * Turns a declared dependency or an import name into capability names by table lookup. A kind
 * selects a row of rules, the row says how the lookup key is cut from the value and which tables
 * to search, and the hits are gathered without repeats in the order they are found. Exact matches
 * go through hash indexes built once on first use and then shared read-only; prefix and namespace
 * tables are scanned row by row. JavaScript imports take a separate path that keeps letter case
 * and needs no kind.
 */
#include "intentmap/catalogue.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

#include "base/strings.h"
#include "intentmap/data/catalogue_data.h"
#include "projects/kinds.h"

namespace tovrik::intentmap {

namespace kinds = projects::kinds;

namespace {

using Catalogue = std::unordered_map<std::string_view, const data::CatalogueEntry*>;

// How the key a lookup uses is cut from a declared value (already lower-cased), or that an import statement's
// name is the key as written.
enum class KeyRule : uint8_t {
  kValue,
  kGoModule,
  kNpmPackage,
  kCargoCrate,
  kMavenCoordinate,
  kNuGetId,
  kPyPIName,
  kImportName
};

// Which namespace table an import statement's name is matched against by dotted prefix; the folded one compares
// without letter case (Visual Basic).
enum class NamespaceTable : uint8_t { kNone, kJava, kDotNet, kDotNetFolded };

// What a kind of declaration or import is looked up in.
struct KindRule {
  std::string_view kind;
  KeyRule key;
  const std::span<const data::CatalogueEntry>* catalogue;  // exact keys; none when null
  bool prefixes;                                           // the prefix table too
  NamespaceTable namespaces;
};

// A kind that is not here (or is here with nothing to look in) finds nothing, except that its value still meets
// the protobuf rule of code generation.
constexpr KindRule kKindRules[] = {
    {"", KeyRule::kValue, nullptr, true, NamespaceTable::kNone},
    {kGoImport, KeyRule::kValue, nullptr, true, NamespaceTable::kNone},
    {kinds::kGoRequire, KeyRule::kGoModule, nullptr, true, NamespaceTable::kNone},
    {kinds::kNpmDependency, KeyRule::kNpmPackage, &data::kNpmCatalogue, true, NamespaceTable::kNone},
    {kinds::kMavenDependency, KeyRule::kMavenCoordinate, nullptr, true, NamespaceTable::kNone},
    {kinds::kGradleDependency, KeyRule::kMavenCoordinate, nullptr, true, NamespaceTable::kNone},
    {kinds::kCargoDependency, KeyRule::kCargoCrate, &data::kCargoCatalogue, false, NamespaceTable::kNone},
    {kinds::kCargoWorkspaceDependency, KeyRule::kCargoCrate, &data::kCargoCatalogue, false, NamespaceTable::kNone},
    {kinds::kPackageReference, KeyRule::kNuGetId, &data::kNuGetCatalogue, false, NamespaceTable::kNone},
    {kinds::kPythonDependency, KeyRule::kPyPIName, &data::kPyPICatalogue, false, NamespaceTable::kNone},
    {kinds::kPythonBuildRequirement, KeyRule::kPyPIName, &data::kPyPICatalogue, false, NamespaceTable::kNone},
    {kinds::kRubyGemDependency, KeyRule::kValue, &data::kRubyGemsCatalogue, false, NamespaceTable::kNone},
    {kinds::kPhpDependency, KeyRule::kValue, &data::kComposerCatalogue, false, NamespaceTable::kNone},
    {kinds::kDartDependency, KeyRule::kValue, &data::kPubCatalogue, false, NamespaceTable::kNone},
    {kPythonImport, KeyRule::kValue, &data::kPythonImportsCatalogue, false, NamespaceTable::kNone},
    {kMavenImport, KeyRule::kImportName, nullptr, false, NamespaceTable::kJava},
    {kNuGetImport, KeyRule::kImportName, nullptr, false, NamespaceTable::kDotNet},
    {kNuGetImportVB, KeyRule::kImportName, nullptr, false, NamespaceTable::kDotNetFolded},
};

// A linear scan where the first matching row wins. Null means the kind has no row; callers then
// treat the value as its own key and search no catalogue or prefix table.
const KindRule* RuleOf(std::string_view kind) {
  for (const KindRule& r : kKindRules) {
    if (r.kind == kind) return &r;
  }
  return nullptr;
}

// The maps hold views and pointers into the static data tables and copy no text, so those tables
// must outlive them.
struct Tables {
  std::unordered_map<std::string_view, Catalogue> by_kind;
  Catalogue npm;
  // A map used as a set: the value is true for every name, and lookups ask only whether the key is
  // there.
  std::unordered_map<std::string_view, bool> names;
};

// Should a key occur twice, emplace keeps the earlier entry and drops the later one without a
// sign.
Catalogue Build(std::span<const data::CatalogueEntry> entries) {
  Catalogue out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.emplace(e.key, &e);
  return out;
}

// A function-local static is initialised once even when several threads arrive together;
// afterwards the tables are only read, so no lock is needed.
const Tables& GetTables() {
  static const Tables tables = [] {
    Tables t;
    t.npm = Build(data::kNpmCatalogue);
    for (const KindRule& r : kKindRules) {
      // Kinds that share a catalogue, such as the two Cargo ones, each get an index of their own,
      // so a lookup needs just the kind and the key.
      if (r.catalogue != nullptr) t.by_kind.emplace(r.kind, Build(*r.catalogue));
    }
    for (const char* n : data::kCapabilityNames) t.names.emplace(n, true);
    return t;
  }();
  return tables;
}

// The names found so far, each once.
class Found {
 public:
  // The linear search for repeats keeps the order of first discovery, which callers see in the
  // result.
  void Add(std::string_view name) {
    if (name.empty()) return;
    for (const auto& n : out_) {
      if (n == name) return;
    }
    out_.emplace_back(name);
  }
  // An entry with a single capability has an empty second name, which Add drops.
  void AddEntry(const data::CatalogueEntry* e) {
    Add(e->first);
    Add(e->second);
  }
  std::vector<std::string> Take() { return std::move(out_); }

 private:
  std::vector<std::string> out_;
};

// Whether `key` equals `prefix` or continues after it with a dot (package and namespace rows).
bool DottedPrefix(std::string_view key, std::string_view prefix) {
  // The dot test keeps a match on whole segments: with prefix "a.b", the key "a.b.c" matches and
  // "a.bc" does not. The size test comes first so that the index stays in range.
  return key == prefix || (key.size() > prefix.size() && base::HasPrefix(key, prefix) && key[prefix.size()] == '.');
}

// `s` up to the first `c`, when `c` occurs after the first character; else `s` and false.
std::string_view CutBefore(std::string_view s, char c, bool* cut = nullptr) {
  auto at = s.find(c);
  bool applies = at != std::string_view::npos && at > 0;
  if (cut) *cut = applies;
  return applies ? s.substr(0, at) : s;
}

}  // namespace

namespace internal {

// Neither '.' nor '-' ends a prefix, so a longer name that goes on with one of them is a different
// package. With prefix "net/http", "net/http/httptest" matches at the '/', while "net/httpx" fails
// at the 'x'.
bool PrefixMatches(std::string_view key, std::string_view prefix) {
  if (!base::HasPrefix(key, prefix)) return false;
  if (key.size() == prefix.size()) return true;
  switch (key[prefix.size()]) {
    case ' ':
    case '!':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '@':
    case '[':
    case '~': return true;
    default: return false;
  }
}

// Letter case is left alone, so the caller must lower-case first.
std::string NormalizePyPI(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  bool in_run = false;
  for (char c : name) {
    if (c == '-' || c == '_' || c == '.') {
      if (!in_run) out.push_back('-');
      in_run = true;
    } else {
      out.push_back(c);
      in_run = false;
    }
  }
  return out;
}

std::string ExtractPackageName(std::string_view kind, std::string_view value) {
  const KindRule* rule = RuleOf(kind);
  switch (rule == nullptr ? KeyRule::kValue : rule->key) {
    case KeyRule::kGoModule: {
      // A space is tried only when '@' cut nothing: "a b@c" gives "a b", not "a".
      bool cut = false;
      std::string_view v = CutBefore(value, '@', &cut);
      return std::string(cut ? v : CutBefore(value, ' '));
    }
    case KeyRule::kNpmPackage: {
      if (base::HasPrefix(value, "@")) {
        auto slash = value.find('/');
        if (slash == std::string_view::npos) return std::string(value);
        auto at = value.rfind('@');
        if (at != std::string_view::npos && at > slash) return std::string(value.substr(0, at));
        return std::string(value);
      }
      return std::string(CutBefore(value, '@'));
    }
    case KeyRule::kCargoCrate: {
      std::string_view v = CutBefore(value, ' ');
      bool cut = false;
      // The semicolon matters when no space came before it. Trimming happens only after such a
      // cut, so " serde" keeps its leading space.
      std::string_view head = CutBefore(v, ';', &cut);
      return std::string(cut ? base::TrimSpaceASCII(head) : v);
    }
    case KeyRule::kMavenCoordinate: {
      // Keeps group and artifact: "g:a:v:c" is cut at the second colon to "g:a". With fewer than
      // two colons the value is returned whole.
      auto first = value.find(':');
      if (first == std::string_view::npos) return std::string(value);
      auto second = value.find(':', first + 1);
      return std::string(second == std::string_view::npos ? value : value.substr(0, second));
    }
    case KeyRule::kNuGetId: return std::string(CutBefore(value, '@'));
    case KeyRule::kPyPIName: {
      // Cuts at the first extra, version or marker character, unless it is the very first one:
      // "[x" stays as it is rather than becoming empty.
      auto at = value.find_first_of("[<>=!~(@ ;");
      std::string_view v = (at != std::string_view::npos && at > 0) ? value.substr(0, at) : value;
      return NormalizePyPI(v);
    }
    case KeyRule::kValue:
    case KeyRule::kImportName: break;
  }
  return std::string(value);
}

}  // namespace internal

std::vector<std::string> CapabilitiesFor(std::string_view kind, std::string_view name) {
  const Tables& t = GetTables();
  const KindRule* rule = RuleOf(kind);
  const bool import_name = rule != nullptr && rule->key == KeyRule::kImportName;
  // Import names keep their case because Java and C# namespaces are compared exactly; the other
  // keys are lower-cased before cutting, as the catalogue keys are lower-case.
  const std::string key =
      import_name ? std::string(name) : internal::ExtractPackageName(kind, base::ToLowerASCII(name));
  Found found;
  if (auto cat = t.by_kind.find(kind); cat != t.by_kind.end()) {
    if (auto e = cat->second.find(key); e != cat->second.end()) found.AddEntry(e->second);
  }
  const NamespaceTable namespaces = rule == nullptr ? NamespaceTable::kNone : rule->namespaces;
  if (namespaces == NamespaceTable::kJava) {
    // The scan goes on after a hit, so one name may collect capabilities from several rows.
    for (const auto& row : data::kJavaImportTable) {
      if (DottedPrefix(key, row.prefix)) found.Add(row.capability);
    }
  }
  if (namespaces == NamespaceTable::kDotNet || namespaces == NamespaceTable::kDotNetFolded) {
    // Both sides are folded, so under the Visual Basic kind "npgsql" finds the "Npgsql" namespace,
    // which C# would miss.
    const bool fold = namespaces == NamespaceTable::kDotNetFolded;
    const std::string k = fold ? base::ToLowerASCII(key) : key;
    for (const auto& row : data::kDotNetNamespaceTable) {
      const std::string ns = fold ? base::ToLowerASCII(row.prefix) : std::string(row.prefix);
      if (DottedPrefix(k, ns)) found.Add(row.capability);
    }
  }
  if (kind == kinds::kCodeGeneration && key.find("protobuf") != std::string::npos) found.Add("serialization:protobuf");
  if (rule != nullptr && rule->prefixes) {
    // Go, Maven and scoped npm rows share this table, and a key is tried against all of them
    // whatever its kind.
    for (const auto& row : data::kPrefixTable) {
      if (internal::PrefixMatches(key, row.prefix)) found.Add(row.capability);
    }
  }
  return found.Take();
}

std::vector<std::string> CapabilitiesForJSImport(std::string_view name) {
  const Tables& t = GetTables();
  Found found;
  if (auto e = t.npm.find(name); e != t.npm.end()) found.AddEntry(e->second);
  for (const auto& row : data::kPrefixTable) {
    // The '@' test admits scoped npm rows only, so an import path cannot match a Go or Maven row
    // by chance.
    if (row.prefix[0] == '@' && internal::PrefixMatches(name, row.prefix)) found.Add(row.capability);
  }
  return found.Take();
}

bool IsCapabilityName(std::string_view name) { return GetTables().names.contains(name); }

}  // namespace tovrik::intentmap
