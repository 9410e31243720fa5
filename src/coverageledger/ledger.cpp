// The accounts, blind spots and question of the analyzer coverage ledger.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "coverageledger/coverageledger.h"

namespace tovrik::coverageledger {

namespace {

// An exact, case-sensitive match, so a language has to be normalised before it is looked up here.
bool contains(const std::vector<std::string>& list, std::string_view v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// Lower case with every "_" read as a space: the form prerequisites and facts are compared in.
std::string factText(std::string_view s) {
  std::string out = base::unicode::ToLower(s);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

}  // namespace

// The order matters: Reconcile takes the last row as the generic one and treats the rest as the
// table. Tool names must be lower case, because Reconcile compares them by == with lower-cased
// SARIF tool names.
std::vector<Descriptor> Descriptors() {
  const std::vector<std::string> generic = {"generic"};
  return {
      {"qelt",
       {"c", "c++", "c#", "go", "java", "javascript", "kotlin", "python", "rust", "typescript"},
       false,
       {},
       "https://qelt.dev/",
       false},
      {"bifrost",
       {"c", "c++", "c#", "go", "java", "javascript", "kotlin", "php", "python", "ruby", "rust", "swift", "typescript"},
       false,
       {},
       "https://bifrost.dev/docs/capabilities",
       false},
      {"noir", generic, true, {}, "https://github.com/owasp-noir/noir", false},
      {"opentaint", {"java", "kotlin"}, false, {"compiled_bytecode"}, "https://opentaint.org/", false},
      {"ucx", generic, false, {}, "https://ucx.dev/", false},
      {"syft", generic, false, {}, "https://github.com/anchore/syft", false},
      {"sarif", generic, false, {}, "https://docs.oasis-open.org/sarif/sarif/v2.1.0/sarif-v2.1.0.html", true},
  };
}

// Any other name is only trimmed and lower-cased, and blank input gives "", which populations()
// takes as no language.
std::string normalizeLanguage(std::string_view language) {
  std::string l = base::unicode::ToLower(base::unicode::TrimSpace(language));
  if (l == "golang") return "go";
  if (l == "csharp" || l == "c-sharp") return "c#";
  return l;
}

std::string clean(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  std::string c = base::path::Clean(p);
  return c.empty() ? "." : c;
}

// The helper takes its arguments the other way round, path first and root second. Whole directory
// names are compared, so "a/bc" is not within "a/b".
bool within(std::string_view root, std::string_view path) {
  const std::string r = clean(root), p = clean(path);
  return base::path::Within(p, r);
}

bool scopesOverlap(std::string_view a, std::string_view b) { return within(a, b) || within(b, a); }

// Sorting comes first because std::unique drops only neighbouring duplicates.
std::vector<std::string> compact(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

// Each component node gives one population with one language. Only when there is no component do
// the language nodes merge into a single "repository" population, and with neither the result is
// empty.
std::vector<Population> populations(const mapdoc::Document& doc) {
  std::vector<Population> out;
  for (const mapdoc::Node& n : doc.nodes) {
    if (n.kind != mapdoc::NodeKind::kComponent) continue;
    Population p;
    p.id = n.id;
    std::string root = n.Property("root");
    if (root.empty()) root = n.paths.empty() ? "." : n.paths.front();
    p.root = clean(root);
    std::string language = normalizeLanguage(n.Property("language"));
    // A component without a language still gets a population, under the word "unknown", so that it
    // shows up in the accounts instead of vanishing from them.
    if (language.empty()) {
      language = "unknown";
      p.languageBasis = mapdoc::LanguageBasis::kUnattributed;
    } else {
      // Only the repository_population spelling is kept; another value, such as
      // "project_file_extension", or none at all becomes kComponentProperty.
      p.languageBasis = n.Property("language_basis") == Spell(mapdoc::LanguageBasis::kRepositoryPopulation)
                            ? mapdoc::LanguageBasis::kRepositoryPopulation
                            : mapdoc::LanguageBasis::kComponentProperty;
    }
    p.languages = {language};
    p.framework = base::unicode::ToLower(n.Property("framework"));
    // Points into doc.nodes, so that vector must not change while the populations are in use.
    p.node = &n;
    out.push_back(std::move(p));
  }
  if (!out.empty()) return out;
  std::vector<std::string> languages;
  for (const mapdoc::Node& n : doc.nodes) {
    if (n.kind == mapdoc::NodeKind::kContent && n.Property("role") == "language_population") {
      std::string l = normalizeLanguage(n.Property("language"));
      if (!l.empty()) languages.push_back(std::move(l));
    }
  }
  // Duplicates can arise from normalising: nodes for "golang" and "Go" both give "go" and must
  // yield one set of accounts.
  languages = compact(std::move(languages));
  if (languages.empty()) return out;
  // With no framework and no node, a repository population can't satisfy a descriptor that
  // requires a framework or lists a prerequisite.
  out.push_back({"repository", ".", std::move(languages), mapdoc::LanguageBasis::kRepositoryPopulation, "", nullptr});
  return out;
}

// Overlap works both ways: for the root "svc", a run over "." matches and so does one over
// "svc/api". The result borrows the entries and copies none.
std::vector<const mapdoc::CoverageLedgerEntry*> matchingRuns(
    const std::vector<const mapdoc::CoverageLedgerEntry*>& entries, std::string_view tool, std::string_view root) {
  std::vector<const mapdoc::CoverageLedgerEntry*> out;
  for (const mapdoc::CoverageLedgerEntry* e : entries) {
    if (base::unicode::EqualFold(e->tool, tool) && scopesOverlap(e->scope, root)) out.push_back(e);
  }
  return out;
}

bool hasFact(std::string_view prerequisite, const mapdoc::Node* node) {
  if (!node) return false;
  const std::string wanted = factText(prerequisite);
  for (const mapdoc::Fact& f : node->facts) {
    // A substring search over kind, name and value joined by spaces, so "compiled_bytecode" is
    // found in a fact named "Compiled_Bytecode" whatever its kind and value.
    if (factText(f.kind + " " + f.name + " " + f.value).find(wanted) != std::string::npos) return true;
  }
  return false;
}

// The tests run from strongest to weakest reason and the first that applies ends the account:
// binding, tool error, unknown language, unsupported language, framework, prerequisite, and only
// then what the runs reported. `language` must already be normalised.
mapdoc::AnalyzerCoverageEntry account(const std::string& language,
                                      const std::vector<const mapdoc::CoverageLedgerEntry*>& entries,
                                      const Population& population, const Descriptor& descriptor) {
  mapdoc::AnalyzerCoverageEntry a;
  a.component_id = population.id;
  a.language = language;
  a.language_basis = population.languageBasis;
  a.tool = descriptor.Tool;
  a.descriptor_version = std::string(kDescriptorVersion);
  a.descriptor_source = descriptor.Source;
  using mapdoc::NotCovered;
  // Returns a copy of the account as filled in so far, so a field must be set before the first
  // stop that should carry it. That is why the runs are gathered ahead of all tests.
  const auto stop = [&a](NotCovered notCovered, std::string reason) {
    a.not_covered = notCovered;
    a.reason = std::move(reason);
    return a;
  };

  const std::vector<const mapdoc::CoverageLedgerEntry*> runs = matchingRuns(entries, descriptor.Tool, population.root);
  std::string bindingReason, toolErrorReason;
  if (!runs.empty()) {
    a.ran = true;
    for (const mapdoc::CoverageLedgerEntry* r : runs) {
      // Only verified runs contribute files. A single run with another binding still decides the
      // outcome, but the files of the verified runs stay in the account; with several such runs
      // the last one names the reason.
      if (r->binding != mapdoc::LedgerBinding::kVerified) {
        bindingReason = "provider_snapshot_binding_" + std::string(Spell(r->binding));
      } else {
        for (const std::string& f : r->covered_files) {
          // A run can reach beyond this population: one over "." that lists "svc/a.go" and
          // "web/b.go" leaves only "svc/a.go" for the root "svc".
          if (within(population.root, f)) a.covered_files.push_back(f);
        }
      }
      if (r->state == "tool_error") toolErrorReason = r->reason.empty() ? "provider_reported_tool_error" : r->reason;
    }
    // Overlapping runs may list the same file twice.
    a.covered_files = compact(std::move(a.covered_files));
  }
  if (!bindingReason.empty()) return stop(NotCovered::kUnknown, bindingReason);
  if (!toolErrorReason.empty()) return stop(NotCovered::kToolError, toolErrorReason);
  if (language == "unknown") return stop(NotCovered::kUnknown, "component_language_not_exactly_attributed");
  if (!contains(descriptor.Languages, "generic") && !contains(descriptor.Languages, language)) {
    return stop(NotCovered::kUnsupportedLanguage, "descriptor_does_not_list_language");
  }
  // Reached only once the language is accepted; the earlier stops leave the field at its default.
  // The framework and prerequisite stops below do carry it.
  a.expected_applicable = !descriptor.GenericFallback;
  if (descriptor.RequiresFramework && population.framework.empty()) {
    return stop(NotCovered::kUnsupportedFramework, "supported_framework_not_observed");
  }
  for (const std::string& p : descriptor.Prerequisites) {
    if (!hasFact(p, population.node)) return stop(NotCovered::kPrerequisiteUnmet, p + "_not_observed");
  }
  if (!runs.empty()) {
    return stop(NotCovered::kUnknown, a.covered_files.empty() ? "provider_did_not_report_covered_files"
                                                              : "provider_file_list_is_not_exhaustive_proof");
  }
  // No run overlaps this population here. If the tool did run elsewhere, say over "docs" while the
  // root is "svc", the account says so instead of claiming that no report exists.
  for (const mapdoc::CoverageLedgerEntry* e : entries) {
    if (e->ran && base::unicode::EqualFold(e->tool, descriptor.Tool)) {
      return stop(NotCovered::kUnknown, "provider_run_scope_not_attributable_to_component");
    }
  }
  return stop(NotCovered::kNotRun, "no_provider_report_attached");
}

// Reads the finished accounts, so it must run after Reconcile has stored them. No branch gives
// kComplete.
void setCoverageQuestion(mapdoc::Document& doc) {
  mapdoc::Coverage c;
  const bool unattributed = std::any_of(doc.analyzer_coverage.begin(), doc.analyzer_coverage.end(), [](const auto& a) {
    return a.language_basis == mapdoc::LanguageBasis::kUnattributed;
  });
  if (doc.analyzer_coverage.empty()) {
    c = {mapdoc::CoverageStatus::kUnknown, {"no_source_population_observed"}};
    // Adds a second reason when the content question at "." is itself not complete, since a
    // population may then have gone unseen. The break keeps it from being added twice.
    for (const mapdoc::QuestionCoverage& q : doc.coverage) {
      if (q.question == mapdoc::questions::kContent && q.scope == "." &&
          q.coverage.status != mapdoc::CoverageStatus::kComplete) {
        c.reasons.push_back("source_population_inventory_incomplete");
        break;
      }
    }
  } else if (!doc.coverage_ledger.empty() && unattributed) {
    c = {mapdoc::CoverageStatus::kUnknown, {"component_language_not_exactly_attributed"}};
  } else if (doc.coverage_ledger.empty()) {
    c = {mapdoc::CoverageStatus::kUnknown, {"no_analyzer_report_attached"}};
  } else {
    c = {mapdoc::CoverageStatus::kPartial, {"provider_file_lists_are_not_exhaustive_proof"}};
  }
  // Overwrites an existing answer in place, so repeated calls don't pile up questions.
  for (mapdoc::QuestionCoverage& q : doc.coverage) {
    if (q.question == mapdoc::questions::kAnalyzerCoverage && q.scope == ".") {
      q.coverage = std::move(c);
      return;
    }
  }
  doc.coverage.push_back({mapdoc::questions::kAnalyzerCoverage, ".", std::move(c)});
}

// Builds the accounts in a local vector and writes to the document only at the end, because the
// populations and `ledger` hold pointers into its nodes and coverage_ledger.
void Reconcile(mapdoc::Document& doc) {
  const std::vector<Population> pops = populations(doc);
  std::vector<Descriptor> descriptors = Descriptors();
  // Copied before pop_back destroys the row.
  const Descriptor generic = descriptors.back();
  descriptors.pop_back();

  std::vector<const mapdoc::CoverageLedgerEntry*> ledger;
  ledger.reserve(doc.coverage_ledger.size());
  for (const mapdoc::CoverageLedgerEntry& e : doc.coverage_ledger) ledger.push_back(&e);

  std::vector<mapdoc::AnalyzerCoverageEntry> accounts;
  for (const Population& p : pops) {
    for (const std::string& language : p.languages) {
      for (const Descriptor& d : descriptors) accounts.push_back(account(language, ledger, p, d));
    }
  }

  // SARIF runs of tools outside the table: one generic account per tool, population and language, against that
  // tool's SARIF entries only.
  std::vector<std::string> tools;
  // Groups entries by lower-cased tool name, so spellings that differ in case share one account;
  // `tools` keeps the order of first appearance, which the sorted map would lose.
  std::map<std::string, std::vector<const mapdoc::CoverageLedgerEntry*>> sarif;
  for (const mapdoc::CoverageLedgerEntry* e : ledger) {
    if (e->report_kind != "sarif") continue;
    std::string tool = base::unicode::ToLower(e->tool);
    // A table tool that reported through SARIF was already accounted for by its own row above.
    if (std::any_of(descriptors.begin(), descriptors.end(), [&](const Descriptor& d) { return d.Tool == tool; })) {
      continue;
    }
    auto [it, fresh] = sarif.try_emplace(tool);
    if (fresh) tools.push_back(tool);
    it->second.push_back(e);
  }
  for (const std::string& tool : tools) {
    // Inherits the generic row's source and its GenericFallback flag, so these accounts are never
    // marked as expected to apply.
    Descriptor d = generic;
    d.Tool = tool;
    for (const Population& p : pops) {
      for (const std::string& language : p.languages) accounts.push_back(account(language, sarif[tool], p, d));
    }
  }

  // Counted before `accounts` is moved away. Only values that occur get a blind spot, in the
  // enum's order, and the counts add up to the number of accounts.
  std::map<mapdoc::NotCovered, int64_t> spots;
  for (const mapdoc::AnalyzerCoverageEntry& a : accounts) ++spots[a.not_covered];
  doc.analyzer_coverage = std::move(accounts);
  doc.analyzer_blind_spots.clear();
  for (const auto& [reason, n] : spots) doc.analyzer_blind_spots.push_back({reason, n});
  setCoverageQuestion(doc);
}

}  // namespace tovrik::coverageledger
