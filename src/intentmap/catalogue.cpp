#include "intentmap/catalogue.h"

#include <span>
#include <string>
#include <unordered_map>

#include "base/strings.h"
#include "intentmap/data/catalogue_data.h"

namespace tovrik::intentmap {
namespace {

using Catalogue = std::unordered_map<std::string_view, const data::CatalogueEntry*>;

struct Tables {
  std::unordered_map<std::string_view, Catalogue> by_kind;
  Catalogue npm;
  std::unordered_map<std::string_view, bool> names;
};

Catalogue Build(std::span<const data::CatalogueEntry> entries) {
  Catalogue out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.emplace(e.key, &e);
  return out;
}

const Tables& GetTables() {
  static const Tables tables = [] {
    Tables t;
    t.npm = Build(data::kNpmCatalogue);
    Catalogue cargo = Build(data::kCargoCatalogue);
    Catalogue pypi = Build(data::kPyPICatalogue);
    t.by_kind.emplace("npm-dependency", t.npm);
    t.by_kind.emplace("ruby-gem-dependency", Build(data::kRubyGemsCatalogue));
    t.by_kind.emplace("cargo-dependency", cargo);
    t.by_kind.emplace("cargo-workspace-dependency", cargo);
    t.by_kind.emplace("php-dependency", Build(data::kComposerCatalogue));
    t.by_kind.emplace("package-reference", Build(data::kNuGetCatalogue));
    t.by_kind.emplace("python-dependency", pypi);
    t.by_kind.emplace("python-build-requirement", pypi);
    t.by_kind.emplace("python-import", Build(data::kPythonImportsCatalogue));
    t.by_kind.emplace("dart-dependency", Build(data::kPubCatalogue));
    for (const char* n : data::kCapabilityNames) t.names.emplace(n, true);
    return t;
  }();
  return tables;
}

// The names found so far, each once.
class Found {
 public:
  void Add(std::string_view name) {
    if (name.empty()) return;
    for (const auto& n : out_) {
      if (n == name) return;
    }
    out_.emplace_back(name);
  }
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
  return key == prefix || (key.size() > prefix.size() && base::HasPrefix(key, prefix) && key[prefix.size()] == '.');
}

bool IsPrefixKind(std::string_view kind) {
  return kind.empty() || kind == "go-import" || kind == "go-require" || kind == "npm-dependency" ||
         kind == "maven-dependency" || kind == "gradle-dependency";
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
  if (kind == "go-require") {
    bool cut = false;
    std::string_view v = CutBefore(value, '@', &cut);
    return std::string(cut ? v : CutBefore(value, ' '));
  }
  if (kind == "npm-dependency") {
    if (base::HasPrefix(value, "@")) {
      auto slash = value.find('/');
      if (slash == std::string_view::npos) return std::string(value);
      auto at = value.rfind('@');
      if (at != std::string_view::npos && at > slash) return std::string(value.substr(0, at));
      return std::string(value);
    }
    return std::string(CutBefore(value, '@'));
  }
  if (kind == "cargo-dependency" || kind == "cargo-workspace-dependency") {
    std::string_view v = CutBefore(value, ' ');
    bool cut = false;
    std::string_view head = CutBefore(v, ';', &cut);
    return std::string(cut ? base::TrimSpaceASCII(head) : v);
  }
  if (kind == "maven-dependency" || kind == "gradle-dependency") {
    auto first = value.find(':');
    if (first == std::string_view::npos) return std::string(value);
    auto second = value.find(':', first + 1);
    return std::string(second == std::string_view::npos ? value : value.substr(0, second));
  }
  if (kind == "package-reference") return std::string(CutBefore(value, '@'));
  if (kind == "python-dependency" || kind == "python-build-requirement") {
    auto at = value.find_first_of("[<>=!~(@ ;");
    std::string_view v = (at != std::string_view::npos && at > 0) ? value.substr(0, at) : value;
    return NormalizePyPI(v);
  }
  return std::string(value);
}

}  // namespace internal

std::vector<std::string> CapabilitiesFor(std::string_view kind, std::string_view name) {
  const Tables& t = GetTables();
  const bool import_kind = kind == "maven-import" || kind == "nuget-import" || kind == "nuget-import-vb";
  const std::string key =
      import_kind ? std::string(name) : internal::ExtractPackageName(kind, base::ToLowerASCII(name));
  Found found;
  if (auto cat = t.by_kind.find(kind); cat != t.by_kind.end()) {
    if (auto e = cat->second.find(key); e != cat->second.end()) found.AddEntry(e->second);
  }
  if (kind == "maven-import") {
    for (const auto& row : data::kJavaImportTable) {
      if (DottedPrefix(key, row.prefix)) found.Add(row.capability);
    }
  }
  if (kind == "nuget-import" || kind == "nuget-import-vb") {
    const bool fold = kind == "nuget-import-vb";
    const std::string k = fold ? base::ToLowerASCII(key) : key;
    for (const auto& row : data::kDotNetNamespaceTable) {
      const std::string ns = fold ? base::ToLowerASCII(row.prefix) : std::string(row.prefix);
      if (DottedPrefix(k, ns)) found.Add(row.capability);
    }
  }
  if (kind == "code-generation" && key.find("protobuf") != std::string::npos) found.Add("serialization:protobuf");
  if (IsPrefixKind(kind)) {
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
    if (row.prefix[0] == '@' && internal::PrefixMatches(name, row.prefix)) found.Add(row.capability);
  }
  return found.Take();
}

bool IsCapabilityName(std::string_view name) { return GetTables().names.contains(name); }

}  // namespace tovrik::intentmap
