// Analyzer routing: which outside analyzers could usefully run on which components of a map, as inert plans.
// Nothing here reads files, starts processes or checks that a tool exists.
#include <algorithm>
#include <unordered_map>

#include "base/strings.h"
#include "base/unicode.h"
#include "json/writer.h"
#include "providerjoin/route.h"

namespace tovrik::providerjoin {

namespace {

// jdkObserved reaches only "jdk_version"; the others come out unobserved. A name without a row of
// its own, such as "private_cache", gets the general reason at the end.
Prerequisite prerequisite(std::string_view name, bool jdkObserved = false) {
  if (name == "exact_invocation") return {"exact_invocation", false, "invocation_not_verified_for_pinned_tool_version"};
  if (name == "compiled_bytecode") return {"compiled_bytecode", false, "build_output_not_observed"};
  if (name == "jdk_version") return {"jdk_version", jdkObserved, "requires_declared_or_caller_supplied_jdk"};
  if (name == "staged_regular_file_inventory") {
    return {"staged_regular_file_inventory", false, "caller_must_stage_confined_regular_files"};
  }
  return {std::string(name), false, "caller_policy_required"};
}

// A scope the caller can put into an argument: a clean relative path without braces (which would read as a
// placeholder) or control characters.
std::optional<std::string> planScope(std::string_view text) {
  std::optional<std::string> p = cleanReportPath(text);
  if (!p || p->find_first_of("{}") != std::string::npos) return std::nullopt;
  return p;
}

}  // namespace

// Route consults the languages of the qelt, opentaint and bifrost rows only, through
// routerSupports; its conditions for syft, ucx and noir are written out there, so editing those
// rows changes no plan.
std::vector<Descriptor> Descriptors() {
  const std::vector<std::string> qelt = {"go",         "java", "kotlin", "python", "javascript",
                                         "typescript", "rust", "c",      "c++",    "c#"};
  // Bifrost starts from qelt's list, so a language added to qelt is added here too.
  std::vector<std::string> bifrost = qelt;
  bifrost.insert(bifrost.end(), {"ruby", "php", "swift"});
  return {
      {"qelt", "1", qelt, false, "sarif"},
      {"bifrost", "1", bifrost, false, "bifrost-code-query-json"},
      {"codeql", "1",
       std::vector<std::string>{"c", "c++", "c#", "go", "java", "kotlin", "javascript", "typescript", "python", "ruby",
                                "swift"},
       false, "sarif"},
      {"noir", "1", std::nullopt, true, "noir-json"},
      {"opengrep", "1", std::vector<std::string>{"generic"}, false, "sarif"},
      {"opentaint", "1", std::vector<std::string>{"java", "kotlin"}, false, "sarif"},
      {"sarif", "2.1.0", std::vector<std::string>{"unknown"}, false, "sarif"},
      {"ucx", "1", std::vector<std::string>{"generic"}, false, "ucx-json"},
      {"semgrep", "1", std::vector<std::string>{"generic"}, false, "sarif"},
      {"syft", "1", std::vector<std::string>{"generic"}, false, "syft-json"},
  };
}

namespace internal {

// The result must use the spelling of the descriptor table, because routerSupports compares
// exactly: " Go " and "Golang" both become "go", "CSharp" becomes "c#".
std::string normalizeRouterLanguage(std::string_view text) {
  std::string l = base::unicode::ToLower(base::unicode::TrimSpace(text));
  if (l == "csharp" || l == "c-sharp") return "c#";
  if (l == "golang") return "go";
  return l;
}

// Splits a comma-separated property into normalized names. Blank pieces are dropped, so an empty
// property yields an empty list, which Route takes as no known language.
std::vector<std::string> routerLanguages(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view piece : base::Split(text, ",")) {
    std::string l = normalizeRouterLanguage(piece);
    if (!l.empty()) out.push_back(std::move(l));
  }
  compact(out);
  return out;
}

// "generic" in a row accepts whatever language is given, but at least one must be given: with an
// empty list the loops never run and the answer is false. A tool without a language list, or one
// not in the table, is not supported either.
bool routerSupports(std::string_view tool, const std::vector<std::string>& languages) {
  static const std::vector<Descriptor> table = Descriptors();
  for (const Descriptor& d : table) {
    if (d.tool != tool) continue;
    if (!d.languages) return false;
    for (const std::string& l : languages) {
      for (const std::string& dl : *d.languages) {
        if (dl == l || dl == "generic") return true;
      }
    }
    return false;
  }
  return false;
}

// The needle must be a single ASCII alphanumeric word, since the text is cut at every other byte.
// "declared_requirement maven-JDK-release" gives declared, requirement, maven, jdk and release, so
// "jdk" is found.
bool hasFact(std::string_view needle, const mapdoc::Node& node) {
  // Whole words of the fact's kind and name: "java" is no part of "javascript".
  const std::string want = base::unicode::ToLower(needle);
  for (const mapdoc::Fact& f : node.facts) {
    const std::string text = base::unicode::ToLower(f.kind + " " + f.name);
    size_t start = 0;
    // Running to i == text.size() treats the end as a separator; without that step the last word
    // would never be compared.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && base::IsAlnumASCII(text[i])) continue;
      if (std::string_view(text).substr(start, i - start) == want) return true;
      start = i + 1;
    }
  }
  return false;
}

// True when a component's role was taken from its path name and the path bears that role out;
// Route then leaves the component out. A role with another basis, such as "declared_name", never
// excludes it.
bool routeAuxiliaryComponent(const mapdoc::Node& c) {
  const std::string role = base::unicode::ToLower(base::unicode::TrimSpace(c.Property("role")));
  if (role.empty() || c.Property("role_basis") != "path_name") return false;
  struct Segment {
    std::string_view name, role;
  };
  static constexpr Segment kSegments[] = {
      {"test", "test"},        {"tests", "test"},           {"__tests__", "test"},
      {"vendor", "vendored"},  {"third_party", "vendored"}, {"node_modules", "vendored"},
      {"examples", "example"}, {"samples", "example"},      {"fixtures", "fixture"},
      {"testdata", "fixture"}, {"__fixtures__", "fixture"}};
  for (const std::string& raw : c.paths) {
    std::string p = base::unicode::ToLower(raw);
    std::replace(p.begin(), p.end(), '\\', '/');
    const std::vector<std::string_view> segments = base::Split(p, "/");
    for (std::string_view s : segments) {
      for (const Segment& seg : kSegments) {
        // The first known segment decides, even against the role. "vendor/tests" with role
        // "vendored" is auxiliary, while "tests/vendor" with the same role stops at "tests" and is
        // not; later segments and paths are not looked at.
        if (s == seg.name) return role == seg.role;
      }
    }
    // Reached only when no segment of this path was known. Without a slash rfind gives npos, and
    // npos + 1 wraps to 0, so the whole name is taken. The project file names below are matched in
    // lower case because p was lowered above.
    std::string_view trimmed = base::TrimRight(p, "/");
    std::string_view last = trimmed.empty() ? std::string_view(".") : trimmed.substr(trimmed.rfind('/') + 1);
    if (base::Contains(last, ".tests.") || base::HasSuffix(last, "test.csproj") ||
        base::HasSuffix(last, "tests.csproj") || base::HasSuffix(last, "test.vbproj") ||
        base::HasSuffix(last, "tests.vbproj")) {
      return role == "test";
    }
  }
  return false;
}

// Joins two lists by name, also folding repeats within one list. A prerequisite stays observed
// only if each mention of it is, and the reason of a later unobserved mention replaces the earlier
// one, so the merged entry explains what is still open.
std::vector<Prerequisite> mergePrerequisites(const std::vector<Prerequisite>& first,
                                             const std::vector<Prerequisite>& second) {
  std::vector<Prerequisite> kept;
  std::unordered_map<std::string, size_t> at;
  for (const auto* list : {&first, &second}) {
    for (const Prerequisite& p : *list) {
      // kept.size() is the position the new entry is about to take; for a known name emplace
      // changes nothing and returns the earlier position.
      auto [it, fresh] = at.emplace(p.name, kept.size());
      if (fresh) {
        kept.push_back(p);
        continue;
      }
      Prerequisite& k = kept[it->second];
      k.observed = k.observed && p.observed;
      if (k.reason.empty() || (!p.observed && !p.reason.empty())) k.reason = p.reason;
    }
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return kept;
}

// Merges plans that agree in tool, scope and report kind. The first one supplies the reason and
// argv, so the order of the input matters; Route sorts components by id beforehand to make that
// choice independent of map order.
std::vector<Plan> dedupePlans(std::vector<Plan> plans) {
  std::vector<Plan> kept;
  std::unordered_map<std::string, size_t> at;
  for (Plan& p : plans) {
    auto [it, fresh] = at.emplace(mapdoc::JoinKey({p.tool, p.scope, p.report_kind}), kept.size());
    if (fresh) {
      kept.push_back(std::move(p));
      continue;
    }
    Plan& k = kept[it->second];
    // A plan shared by different components names none of them. Once cleared, the id stays empty:
    // a later plan with an id differs from it and clears it again.
    if (k.component_id != p.component_id) k.component_id.clear();
    static const std::vector<Prerequisite> kNone;
    // Merging always leaves a list, so two Syft plans without prerequisites end with an empty
    // list, no longer an absent one.
    k.prerequisites =
        mergePrerequisites(k.prerequisites ? *k.prerequisites : kNone, p.prerequisites ? *p.prerequisites : kNone);
  }
  std::sort(kept.begin(), kept.end(), [](const Plan& a, const Plan& b) {
    return mapdoc::JoinKey({a.tool, a.scope, a.report_kind, a.component_id}) <
           mapdoc::JoinKey({b.tool, b.scope, b.report_kind, b.component_id});
  });
  return kept;
}

}  // namespace internal

std::vector<Plan> Route(const JoinInput& input) {
  std::vector<const mapdoc::Node*> components;
  bool source = false, archive = false;
  std::vector<std::string> population;
  for (const mapdoc::Node& n : input.nodes) {
    if (n.kind == mapdoc::NodeKind::kComponent) {
      if (!internal::routeAuxiliaryComponent(n)) components.push_back(&n);
    } else if (n.kind == mapdoc::NodeKind::kContent) {
      const std::string role = base::unicode::ToLower(n.Property("role"));
      source = source || role == "source";
      archive = archive || role == "archive";
      if (role == "language_population")
        population.push_back(internal::normalizeRouterLanguage(n.Property("language")));
    }
  }
  // Declared outside the branch because components keeps a pointer to it until the plans are
  // built.
  mapdoc::Node repository;
  if (components.empty()) {
    if (!source) return {};
    compact(population);
    // An empty language name would leave a stray comma in the joined property.
    std::erase(population, std::string());
    repository.kind = mapdoc::NodeKind::kComponent;
    repository.paths = {"."};
    repository.properties["language"] = base::Join(population, ",");
    components.push_back(&repository);
  }
  std::stable_sort(components.begin(), components.end(),
                   [](const mapdoc::Node* a, const mapdoc::Node* b) { return a->id < b->id; });

  std::vector<Plan> plans;
  for (const mapdoc::Node* c : components) {
    // The root is tried first, then the first path, then ".". Root "../x" with path "lib" gives
    // "lib"; "/abs" with "/abs/too" gives ".".
    std::optional<std::string> scope = planScope(c->Property("root"));
    if (!scope && !c->paths.empty()) scope = planScope(c->paths.front());
    std::string where = scope ? *scope : ".";
    if (base::HasPrefix(where, "-")) where = "./" + where;
    const std::vector<std::string> languages = internal::routerLanguages(c->Property("language"));
    const std::string ecosystem = base::unicode::ToLower(base::unicode::TrimSpace(c->Property("ecosystem")));
    const std::string framework = base::unicode::ToLower(c->Property("framework"));
    const bool hasID = !c->id.empty();
    const auto add = [&](const char* tool, std::string reason, std::optional<std::vector<Prerequisite>> prerequisites,
                         std::vector<std::string> argv, const char* kind) {
      plans.push_back({tool, c->id, true, std::move(reason), std::move(prerequisites), where, std::move(argv), kind});
    };
    const auto list = [&](std::initializer_list<std::string_view> names) {
      std::vector<Prerequisite> out;
      const bool jdk = internal::hasFact("jdk", *c) || internal::hasFact("java", *c);
      for (std::string_view n : names) out.push_back(prerequisite(n, jdk));
      return out;
    };
    if (hasID || archive) {
      add("syft", "component_or_package_material_observed", std::nullopt,
          {"syft", "dir:{scope}", "-o", "syft-json={report}"}, "syft-json");
    }
    if (!languages.empty() || (!hasID && source)) {
      add("ucx", "source_population_observed", list({"exact_invocation"}), {}, "ucx-json");
    }
    if (internal::routerSupports("qelt", languages)) {
      add("qelt", "supported_source_population_observed", list({"exact_invocation"}), {}, "sarif");
    }
    if (!framework.empty()) add("noir", "observed_framework:" + framework, list({"exact_invocation"}), {}, "noir-json");
    // A Maven or Gradle ecosystem is enough here, so such a component is planned for even when its
    // language is not known.
    if (internal::routerSupports("opentaint", languages) || ecosystem == "maven" || ecosystem == "gradle") {
      add("opentaint", "jvm_component", list({"exact_invocation", "compiled_bytecode", "jdk_version"}), {}, "sarif");
    }
    if (internal::routerSupports("bifrost", languages)) {
      add("bifrost", "supported_language_observed",
          list({"exact_invocation", "staged_regular_file_inventory", "semantic_pack_download_disabled",
                "private_cache"}),
          {}, "bifrost-code-query-json");
    }
  }
  return internal::dedupePlans(std::move(plans));
}

base::Result<std::vector<std::string>> ExpandArgv(const std::vector<std::string>& argv, std::string_view scope,
                                                  std::string_view report) {
  const auto refused = [](std::string_view v) {
    // Braces are refused in the values though the expansion is one pass, so an expanded argument
    // never holds a placeholder that came from a scope or report path.
    return v.find_first_of("{}") != std::string_view::npos ||
           std::any_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
  };
  if (refused(scope)) return base::NewError("plan scope must not hold braces or control characters");
  if (refused(report)) return base::NewError("plan report path must not hold braces or control characters");
  std::vector<std::string> out;
  out.reserve(argv.size());
  for (const std::string& arg : argv) {
    // One pass over the template: what is put in is never looked at again.
    std::string expanded;
    for (size_t i = 0; i < arg.size();) {
      // The counts 7 and 8 are the lengths of the placeholders. compare stops at the end of arg,
      // so a cut-off "{sco" is merely unequal and is copied as text.
      if (arg.compare(i, 7, "{scope}") == 0) {
        expanded += scope;
        i += 7;
      } else if (arg.compare(i, 8, "{report}") == 0) {
        expanded += report;
        i += 8;
      } else {
        // Unknown placeholders pass through one character at a time: "{other}" stays "{other}".
        expanded += arg[i++];
      }
    }
    out.push_back(std::move(expanded));
  }
  return out;
}

void WriteJson(json::Writer& w, const Descriptor& v) {
  json::ObjectWriter o(w);
  o.Field("tool", v.tool).Field("version", v.version).Field("languages", v.languages);
  o.FieldOmitEmpty("requires_framework", v.requires_framework).Field("report_kind", v.report_kind);
}

}  // namespace tovrik::providerjoin
