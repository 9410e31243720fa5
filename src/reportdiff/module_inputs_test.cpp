/*
 * Builds small profile reports in memory and checks the records that moduleInputs, or one
 * section's own CompareModule, makes of them. The helpers With, FocusSections, Availability and
 * Environments fill only the members a test needs, and the rest stay at their defaults. The tests
 * then look at presence, status, completeness, reasons, policy, metadata and entities, since these
 * decide whether an entity missing on one side counts as proven absent. The ModuleInputs tests
 * cover the base and content sections. The TargetedModules tests cover the targeted sections and
 * the marks these put on the population modules. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "availability/report.h"
#include "comparison/fields.h"
#include "comparison/module_data.h"
#include "declarations/records.h"
#include "discovery/census.h"
#include "environments/compare_module.h"
#include "environments/environments.h"
#include "explain/explain.h"
#include "focus/accumulator.h"
#include "focus/focus.h"
#include "formats/census.h"
#include "json/value.h"
#include "json/writer.h"
#include "lockfiles/compare_module.h"
#include "lockfiles/lockfiles.h"
#include "packageevidence/packageevidence.h"
#include "profile/sections.h"
#include "projects/graph.h"
#include "projects/records.h"
#include "registries/compare_module.h"
#include "registries/registries.h"
#include "reportdiff/internal.h"
#include "rules/compare_module.h"
#include "rules/rules.h"
#include "structure/compare_module.h"
#include "structure/hotspot_report.h"
#include "structure/section.h"

namespace tovrik::reportdiff {
namespace {

using comparison::at;
using comparison::items;
using comparison::key;
using comparison::text;

// A parse failure is recorded with the offending text but does not stop the test; the caller then
// gets a default Value instead of dereferencing a failed result.
json::Value Decoded(const std::string& text) {
  auto v = json::Decode(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : json::Value();
}

// Reading a record with t[name] also works for a module no builder wrote, because indexing inserts
// a fresh one. That is why the tables here are not const and why the absent modules can be checked
// in the same way as the present ones.
TEST(ModuleInputs, BaseSectionsOnly) {
  ModuleTable t = moduleInputs(profile::newReport("/r"));
  for (const char* name : {"languages", "summary", "ecosystems", "frameworks", "layouts"}) {
    EXPECT_TRUE(t[name].present) << name;
    EXPECT_EQ(t[name].status, "complete") << name;
    EXPECT_TRUE(t[name].observed_only) << name;
  }
  for (const char* name : {"formats", "hotspots", "declarations", "projects", "discovery", "registries",
                           "package_evidence", "metrics", "metrics_files", "rules", "graph", "structure"}) {
    EXPECT_FALSE(t[name].present) << name;
    EXPECT_EQ(t[name].status, "unavailable") << name;
  }
  // No warnings, no rows, nothing analysed: languages cannot prove absence, the summary can.
  EXPECT_FALSE(t["languages"].complete);
  // The summary needs only an empty warning list, while languages also needs a language row, an
  // analysed file or some language bytes, and a new report has none of these.
  EXPECT_TRUE(t["summary"].complete);
  // Finding modules are never complete, even with no findings.
  EXPECT_FALSE(t["ecosystems"].complete);

  profile::Report r = profile::newReport("/r");
  // The language row added below would satisfy the second half of the languages condition, so this
  // one warning alone makes that module incomplete; the summary has no condition besides the
  // warnings.
  r.warnings.push_back({"a", "file_too_large", "m"});
  profile::Language& row = r.languages.emplace_back();
  row.name = "Go";
  row.bytes = 5;
  row.percentage = 12.5;
  row.file_count = 1;
  // Listed in descending order, so that the evidence check below shows the record sorting the
  // paths.
  row.files = {"b.go", "a.go"};
  // The last value is language_bytes, which LanguagesModule adds to every row as
  // denominator_language_bytes; the denominator is taken from the summary and not summed from the
  // rows.
  r.summary = {1, 1, 0, 5};
  ModuleTable warned = moduleInputs(r);
  EXPECT_FALSE(warned["languages"].complete);
  EXPECT_FALSE(warned["summary"].complete);
  const Entity& go = warned["languages"].entities.at("Go");
  EXPECT_EQ(go.fields.at("population").string_value(), "included_language_statistics");
  EXPECT_EQ(go.fields.at("denominator_language_bytes").number_text(), "5");
  // The row's number text is the writer's.
  EXPECT_EQ(go.fields.at("percentage").number_text(), "12.5");
  EXPECT_EQ(go.evidence, (std::vector<std::string>{"a.go", "b.go"}));
  EXPECT_EQ(warned["languages"].reasons,
            (std::vector<std::string>{"language_provider_and_selection_provenance_unavailable"}));
  EXPECT_EQ(warned["summary"].entities.at("inventory").fields.at("scanned_files").number_text(), "1");
}

// The report with one typed section in its slot.
template <typename S>
profile::Report With(profile::SectionId id, std::shared_ptr<S> s) {
  // The slot has one type whatever the id is, so the compiler cannot tell whether the id belongs
  // to S, and callers must pair them correctly. Each call starts from a new report, so a report
  // with two sections has to set the second one directly.
  profile::Report r = profile::newReport("/r");
  r.*(profile::Row(id).slot) = std::move(s);
  return r;
}

TEST(ModuleInputs, CompletenessAndProvenanceChecks) {
  using profile::SectionId;
  struct Case {
    std::string name;
    profile::Report report;
    std::string module;
    bool complete;
    // Compared as a whole list, so the order matters and an unexpected extra reason fails too. An
    // empty list states that the module gives no reason, even where it is incomplete.
    std::vector<std::string> reasons;
  };
  // Sets no tree, so the source "git" stands for an unnamed tree. With an empty selection as well,
  // the first case expects both reasons in the order listed; with selection "s" and a directory
  // source neither applies and the module is complete.
  auto declarations = [](std::string selection, std::string source) {
    auto d = std::make_shared<declarations::Report>();
    d->SupportedEcosystems = {"npm"};
    d->Selection = std::move(selection);
    d->Source = std::move(source);
    return With(SectionId::kDeclarations, d);
  };
  auto discovery = std::make_shared<discovery::Report>();
  discovery->source = {"directory", "", "", "live_directory_metadata"};
  // An entry whose count is 0 leaves discovery complete, so the count decides here and not the
  // presence of the entry. The rules section below treats the same entry the other way.
  discovery->omissions = {{"x", 0}};
  auto rules = std::make_shared<rules::Report>();
  rules->rules_sha256 = "s";
  rules->source.kind = "directory";
  rules->source_consistency = "c";
  // For rules an entry alone is enough to lose completeness, even with a count of 0, and no reason
  // is added for it.
  rules->omissions = {{"x", 0}};
  auto formats = std::make_shared<formats::Report>();
  formats->source = {"directory", "", "c"};
  // All 10 selected files were inspected and have observations, but 7 complete and 2 prefix reads
  // account for only 9 of them. That missing read alone must make the population incomplete.
  formats->coverage.selected_files = formats->coverage.inspected_files = formats->coverage.retained_observations = 10;
  formats->coverage.complete_reads = 7;
  formats->coverage.prefix_reads = 2;
  // With an omitted count of 0 no configuration is added, so the unnamed tree is the only thing
  // under test. A positive count adds one configuration with that many omitted declarations, which
  // makes the module incomplete without a reason.
  auto registries = [](profile::SectionSource source, int64_t omitted) {
    auto s = std::make_shared<registries::Report>();
    s->source = std::move(source);
    if (omitted > 0) {
      registries::Configuration& c = s->configurations.emplace_back();
      c.path = ".npmrc";
      c.ecosystem = "npm";
      c.omitted_declarations = omitted;
    }
    return With(SectionId::kRegistries, s);
  };
  // With receives a copy of this pointer, so the same graph can be used again after the table of
  // cases for the checks that only apply to an unsupported module.
  auto graph = std::make_shared<projects::GraphReport>();
  graph->Status = "partial";
  const std::vector<Case> cases = {
      {"declarations from an unnamed Git tree without selection",
       declarations("", "git"),
       "declarations",
       false,
       {"declaration_provenance_incomplete", "selected_git_tree_unavailable"}},
      {"declarations complete", declarations("s", "directory"), "declarations", true, {}},
      {"discovery with a zero omission count", With(SectionId::kDiscovery, discovery), "discovery", true, {}},
      {"rules with a zero omission entry", With(SectionId::kRules, rules), "rules", false, {}},
      {"formats whose reads do not add up",
       With(SectionId::kFormats, formats),
       "formats",
       false,
       {"format_population_or_evidence_incomplete"}},
      {"registries from an unnamed Git tree",
       registries({"git", "", "selected_git_tree"}, 0),
       "registries",
       false,
       {"registry_provenance_incomplete"}},
      {"registries with an incomplete configuration",
       registries({"directory", "", "live_directory"}, 1),
       "registries",
       false,
       {}},
      {"graph is never compared",
       With(SectionId::kGraph, graph),
       "graph",
       false,
       {"detailed_comparison_not_supported_for_this_module"}},
  };
  // The checks inside the loop do not abort the test, so one failing case does not hide the
  // others, and the case name in each message tells which one failed.
  for (const Case& c : cases) {
    ModuleTable t = moduleInputs(c.report);
    const ModuleData& d = t[c.module];
    EXPECT_TRUE(d.present) << c.name;
    EXPECT_EQ(d.complete, c.complete) << c.name;
    EXPECT_EQ(d.reasons, c.reasons) << c.name;
  }
  // An unsupported module still reports its section's own status, here "partial", but lists no
  // entities, so there is nothing to match.
  ModuleTable t = moduleInputs(With(SectionId::kGraph, graph));
  EXPECT_TRUE(t["graph"].unsupported);
  EXPECT_EQ(t["graph"].status, "partial");
  EXPECT_TRUE(t["graph"].entities.empty());
}

// Entity values are the rows as the section writes them into the report: for every typed section, the record's
// values match the rows of its JSON form read back.
TEST(ModuleInputs, EntityValuesAreTheWrittenRows) {
  // The variable has the name of the namespace, which is allowed: lookup of a name before "::"
  // ignores variables, so rules::CompareModule still finds the namespace while *rules means the
  // report.
  auto rules = std::make_shared<rules::Report>();
  rules->rules_sha256 = "s";
  rules->source.kind = "git";
  rules->source.tree = "t";
  rules->source_consistency = "selected_git_tree";
  rules->rules.push_back({"r1", true, 3, 2, 1, 0});
  rules->observations.push_back({"a.txt", "r1", "content", 7, "ab"});
  // The largest unsigned 64-bit value lies above the signed range and a double would round it to
  // 18446744073709551616. The exact digits expected below therefore show that the number is kept
  // as text all the way.
  rules->total_matches = UINT64_MAX;
  ModuleData d = rules::CompareModule(*rules);
  json::Writer w;
  rules->WriteJson(w);
  const json::Value written = Decoded(*w.Text());
  json::Value rule = json::Value::Object();
  // An entity keeps only the top-level members of its row, so the object is put together again
  // before the comparison. Canonical text sorts members by key, so the order in which they are set
  // here does not matter.
  for (const auto& [name, value] : d.entities.at("rule:r1").fields) rule.Set(name, value);
  EXPECT_EQ(canonical(rule), canonical(items(written, "rules")[0]));
  EXPECT_EQ(d.metadata.at("total_matches").number_text(), "18446744073709551615");
  // The fixed texts of the section are its policy as written.
  EXPECT_EQ(d.policy.at("provider").string_value(), text(written, "provider"));
  EXPECT_EQ(canonical(d.policy.at("limits")), canonical(at(written, "limits")));
  EXPECT_EQ(d.policy.at("order").string_value(), text(written, "order"));
  EXPECT_TRUE(d.complete);

  auto registries = std::make_shared<registries::Report>();
  registries->source = {"directory", "", "live_directory_metadata"};
  registries->scope.max_file_bytes = 99;
  json::Writer rw;
  registries->WriteJson(rw);
  EXPECT_EQ(canonical(registries::CompareModule(*registries).policy.at("scope")),
            canonical(at(Decoded(*rw.Text()), "scope")));
}

TEST(ModuleInputs, EntitiesAndIdentities) {
  using profile::SectionId;
  auto projects = std::make_shared<projects::Report>();
  projects->Source = "directory";
  projects->Projects.resize(2);
  // The same id is given twice on purpose. Only the first project has evidence, so finding that
  // evidence in the record shows that the first one was kept and not replaced.
  projects->Projects[0].ID = projects->Projects[1].ID = "a/A.csproj";
  projects->Projects[0].Evidence = {"a/A.csproj"};
  projects->Configurations.push_back({"global.json", {}, {}});
  projects->Composition.push_back({"source", "b", {1, 0}});
  profile::Report r = With(SectionId::kProjects, projects);
  // m refers to the metrics inside r, so what is set through it reaches the report. Its files stay
  // unset, and therefore metrics_files is a fresh record and file_details_included is false.
  profile::MetricsReport& m = r.metrics.emplace();
  m.status = "complete";
  m.scope = "source";
  // The totals and the scope are copied into every language entity, as denominator_files 2,
  // denominator_lines 9 and population "source".
  m.totals.files = 2;
  m.totals.lines = 9;
  m.languages.push_back({"Go", "go", {}});
  m.directories.push_back({"svc", {}});
  auto evidence = std::make_shared<packageevidence::Report>();
  evidence->coverage = {"complete", "complete", "verified", "supported-subset"};
  packageevidence::Package& p = evidence->packages.emplace_back();
  p.id = "p1";
  // The second location keeps an empty path, which must not appear among the evidence: the package
  // ends with "x" alone.
  p.locations.resize(2);
  p.locations[0].path = "x";
  packageevidence::File& f = evidence->files.emplace_back();
  f.id = "f1";
  f.location.path = "y";
  packageevidence::Relationship& rel = evidence->relationships.emplace_back();
  rel.parent = "p1";
  rel.child = "f1";
  rel.type = "contains";
  rel.parent_kind = "package";
  rel.child_kind = "file";
  r.package_evidence = evidence;
  ModuleTable t = moduleInputs(r);

  // Two projects with one id: the module is duplicate, the first stays.
  EXPECT_TRUE(t["projects"].duplicate);
  EXPECT_EQ(t["projects"].entities.at("project:a/A.csproj").evidence, (std::vector<std::string>{"a/A.csproj"}));
  std::vector<std::string> ids;
  // The map iterates in ascending byte order, so the expected list has to be sorted. It also names
  // "ambiguous" and "unassigned", which are present although the report sets nothing for them.
  for (const auto& [id, e] : t["projects"].entities) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"ambiguous", "composition:6:source1:b", "configuration:global.json",
                                           "project:a/A.csproj", "unassigned"}));
  EXPECT_EQ(t["projects"].entities.at("composition:6:source1:b").fields.at("files").number_text(), "1");

  // Metrics without per-file rows.
  EXPECT_FALSE(t["metrics_files"].present);
  EXPECT_FALSE(t["metrics"].metadata.at("file_details_included").bool_value());
  // The identity is "language:" followed by each part behind its byte length, "2:Go" and "2:go".
  // The lengths keep the parts apart even when a part contains a colon or digits.
  const Entity& go = t["metrics"].entities.at("language:2:Go2:go");
  EXPECT_EQ(go.fields.at("population").string_value(), "source");
  EXPECT_EQ(go.fields.at("denominator_files").number_text(), "2");
  EXPECT_EQ(go.fields.at("denominator_lines").number_text(), "9");
  EXPECT_EQ(t["metrics"].entities.at("directory:svc").evidence, (std::vector<std::string>{"svc"}));

  const ModuleData& pe = t["package_evidence"];
  EXPECT_TRUE(pe.complete);
  EXPECT_EQ(pe.entities.at("package:p1").evidence, (std::vector<std::string>{"x"}));
  EXPECT_EQ(pe.entities.at("file:f1").evidence, (std::vector<std::string>{"y"}));
  // Read as "2:p1", "2:f1", "8:contains", "7:package" and "4:file": parent, child, type and both
  // kinds take part, so relationships that differ in any one of them stay separate entities.
  EXPECT_EQ(pe.entities.count("relationship:2:p12:f18:contains7:package4:file"), 1u);

  // Hotspots: histogram entries as bucket/count objects, the group's counts added, non-empty top paths.
  structure::StructureReport structure;
  structure::HotspotReport& hotspots = structure.hotspots.emplace();
  hotspots.status = "partial";
  structure::HotspotGroup& group = hotspots.groups.emplace_back();
  group.language = "Go";
  group.grammar = "go";
  group.syntax_cohort = "clean";
  group.analyzed_files = 3;
  group.total_spaces = 4;
  structure::HotspotDistribution& distribution = group.metrics.emplace_back();
  distribution.metric = "span_lines";
  // The position in the list is the bucket number, so the 0 in the middle must stay as an entry of
  // its own; dropping it would move the count 5 from bucket 2 to bucket 1.
  distribution.histogram = {3, 0, 5};
  for (const char* path : {"b.go", "", "a.go"}) distribution.top.emplace_back().path = path;
  EXPECT_FALSE(structure::HotspotsModule(structure::StructureReport()).present);
  const ModuleData h = structure::HotspotsModule(structure);
  EXPECT_TRUE(h.present);
  EXPECT_EQ(h.status, "partial");
  EXPECT_FALSE(h.complete);
  // Pins the number of policy values. A difference in any of them makes the module incomparable
  // between two reports, so adding or removing one changes results and should be a deliberate
  // step.
  EXPECT_EQ(h.policy.size(), 13u);
  const Entity& dist = h.entities.at("2:Go2:go5:clean10:span_lines");
  const json::Value& histogram = dist.fields.at("histogram");
  // This check is fatal, unlike most here, because the loop below indexes three items and would
  // read past the end of a shorter list.
  ASSERT_EQ(histogram.items().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(histogram.items()[i].Find("bucket")->number_text(), std::to_string(i));
    EXPECT_EQ(histogram.items()[i].Find("count")->number_text(), std::string(i == 0 ? "3" : i == 1 ? "0" : "5"));
  }
  EXPECT_EQ(dist.fields.at("analyzed_files").number_text(), "3");
  EXPECT_EQ(dist.evidence, (std::vector<std::string>{"a.go", "b.go"}));
}

// A report with a focus section (and its focused metrics) with the given omitted output records, with or without
// its query, whose related metrics have the given status.
profile::Report FocusSections(int64_t omitted_output_records, bool affected, const std::string& related_status) {
  auto focus = std::make_shared<focus::Report>();
  focus->ProviderVersion = "1";
  focus->Source = "git";
  focus->Tree = "t";
  focus->Scope.ID = "s1";
  focus->Scope.Role = "project";
  focus->Scope.Rule = "r";
  focus->Scope.PrimaryProject = "a/A.csproj";
  // Given in descending order; the policy must list them sorted, so that two reports naming the
  // same projects in another order have the same policy.
  focus->Scope.RelatedProjects = {"c/C.csproj", "b/B.csproj"};
  focus->Coverage.OmittedOutputRecords = omitted_output_records;
  focus->Primary.emplace_back().Path = "a/x.cs";
  focus->PrimaryProject.emplace().ID = "a/A.csproj";
  if (affected) {
    focus::ImpactQuery& q = focus->AffectedProjects.emplace();
    q.Path = "global.json";
    q.Projects.push_back({"a/A.csproj", "b", "candidate", "global.json"});
  }
  auto metrics = [](const std::string& status) {
    profile::MetricsReport m;
    m.status = status;
    m.engine = "ucx";
    m.source = "git";
    m.scope = "source";
    m.totals.files = 1;
    return m;
  };
  // ScopeID repeats the id of the focus scope above. Only the related metrics take the caller's
  // status, while the primary ones stay complete, which lets a test weaken one module and see the
  // other unchanged.
  auto fm = std::make_shared<focus::FocusedMetrics>();
  fm->ScopeID = "s1";
  fm->Primary = metrics("complete");
  fm->Related.push_back({"b/B.csproj", metrics(related_status)});
  profile::Report r = profile::newReport("/r");
  r.focus = focus;
  r.focused_metrics = fm;
  return r;
}

TEST(TargetedModules, FocusCompletenessMetadataAndMarks) {
  const char* focus_modules[] = {"focus_primary",          "focus_related",           "focus_context",
                                 "focus_relations",        "focus_affected_projects", "focused_metrics_primary",
                                 "focused_metrics_related"};

  ModuleTable t = moduleInputs(FocusSections(0, true, "complete"));
  for (const char* name : focus_modules) {
    EXPECT_TRUE(t[name].present) << name;
    EXPECT_TRUE(t[name].complete) << name;
    EXPECT_FALSE(t[name].observed_only) << name;
  }
  // Only the query's module carries its path and omitted count.
  EXPECT_EQ(t["focus_affected_projects"].metadata.at("path").string_value(), "global.json");
  EXPECT_EQ(t["focus_affected_projects"].metadata.count("omitted"), 1u);
  for (const char* name : {"focus_primary", "focus_related", "focus_context", "focus_relations"}) {
    EXPECT_EQ(t[name].metadata.count("path"), 0u) << name;
    EXPECT_EQ(t[name].metadata.count("omitted"), 0u) << name;
    EXPECT_EQ(t[name].policy.count("affected_by"), 1u) << name;
  }
  const json::Value& related = t["focus_primary"].policy.at("related_projects");
  ASSERT_EQ(related.items().size(), 2u);
  EXPECT_EQ(related.items()[0].string_value(), "b/B.csproj");
  EXPECT_EQ(t["focus_primary"].entities.count("project:a/A.csproj"), 1u);
  EXPECT_EQ(t["focus_primary"].entities.count("file:a/x.cs"), 1u);
  EXPECT_EQ(t["focused_metrics_primary"].policy.count("affected_by"), 0u);
  EXPECT_EQ(t["focused_metrics_primary"].policy.at("metrics").Find("present")->bool_value(), true);
  // The ids carry a prefix, "primary:" here and "project:b/B.csproj:" for a related project.
  // Several related projects share one record, and without the prefix their "totals" rows would
  // have the same identity and set duplicate.
  EXPECT_EQ(t["focused_metrics_primary"].entities.count("primary:totals"), 1u);
  EXPECT_EQ(t["focused_metrics_related"].policy.count("metrics"), 0u);
  EXPECT_EQ(t["focused_metrics_related"].policy.at("metrics_by_project").members()[0].name, "b/B.csproj");
  EXPECT_EQ(t["focused_metrics_related"].entities.count("project:b/B.csproj:totals"), 1u);
  EXPECT_EQ(t["focus_affected_projects"].entities.count(key({"a/A.csproj", "b", "candidate", "global.json"})), 1u);
  // Every population module is marked, present or not.
  for (const char* name : {"languages", "summary", "ecosystems", "frameworks", "layouts", "metrics", "metrics_files"}) {
    EXPECT_TRUE(t[name].unsupported) << name;
    EXPECT_FALSE(t[name].complete) << name;
    EXPECT_EQ(t[name].reasons.back(), "repository_population_not_inspected_by_focused_report") << name;
  }
  // The mark touches support, completeness and reasons but does not make an absent module present.
  EXPECT_FALSE(t["metrics"].present);

  // One omitted output record: every focus and focused metrics module is incomplete and observed only.
  ModuleTable omitted = moduleInputs(FocusSections(1, true, "complete"));
  for (const char* name : focus_modules) {
    EXPECT_FALSE(omitted[name].complete) << name;
    EXPECT_TRUE(omitted[name].observed_only) << name;
  }
  // A partial related metrics report leaves the related module's status complete; it only weakens it.
  ModuleTable partial = moduleInputs(FocusSections(0, false, "partial"));
  EXPECT_EQ(partial["focused_metrics_related"].status, "complete");
  EXPECT_FALSE(partial["focused_metrics_related"].complete);
  EXPECT_TRUE(partial["focused_metrics_related"].observed_only);
  EXPECT_TRUE(partial["focused_metrics_primary"].complete);
  EXPECT_FALSE(partial["focus_affected_projects"].present);
}

// An availability section with one sparse indication and one reference, of the given status and source mode,
// whose checkout metadata was (or was not) read completely.
profile::Report Availability(const std::string& status, const std::string& mode, bool inspected) {
  // The status and the checkout metadata flags are set independently, because the sparse module
  // takes its completeness from the flags and the tests need combinations in which the two
  // disagree.
  auto s = std::make_shared<availability::Report>();
  s->status = status;
  s->source = {mode, "", "c", "m"};
  s->coverage.checkout_metadata_inspected = s->coverage.checkout_metadata_complete = inspected;
  s->sparse.push_back({"sparse_checkout_enabled", "", ".git/config", true});
  s->references.push_back({"p", "k", "t", "p.csproj", "", "", "unqualified"});
  return With(profile::SectionId::kAvailability, s);
}

TEST(TargetedModules, AvailabilityCompleteness) {
  // From Git: checkout metadata is never inspected, whatever the section's status.
  ModuleTable git = moduleInputs(Availability("complete", "git", false));
  EXPECT_EQ(git["availability_sparse"].status, "unavailable");
  EXPECT_TRUE(git["availability_sparse"].unsupported);
  EXPECT_EQ(git["availability_sparse"].reasons,
            (std::vector<std::string>{"checkout_metadata_not_inspected_for_git_tree"}));
  EXPECT_TRUE(git["availability_lfs"].complete);
  EXPECT_FALSE(git["availability_diagnostics"].complete);
  EXPECT_TRUE(git["availability_diagnostics"].observed_only);
  // No declarations section: references cannot prove absence, and the policy says the input was not retained.
  const ModuleData& refs = git["availability_references"];
  EXPECT_FALSE(refs.complete);
  EXPECT_EQ(refs.reasons, (std::vector<std::string>{"retained_declaration_coverage_required_for_reference_absence"}));
  EXPECT_EQ(canonical(refs.policy.at("declaration_input")), R"({"retained":false})");
  EXPECT_EQ(git["availability_lfs"].policy.count("declaration_input"), 0u);
  // An empty path is kept as evidence here, unlike for package locations, and sorts before every
  // other path.
  EXPECT_EQ(refs.entities.at(key({"p", "k", "t", "p.csproj"})).evidence, (std::vector<std::string>{"", "p.csproj"}));
  // The standalone mark.
  EXPECT_EQ(git["languages"].reasons.back(), "repository_population_not_inspected_by_standalone_targeted_report");
  EXPECT_TRUE(git["summary"].unsupported);

  // With a complete declarations section the references can prove absence, and the policy names its input.
  profile::Report declared = Availability("complete", "git", false);
  auto declarations = std::make_shared<declarations::Report>();
  declarations->Source = "git";
  declared.declarations = declarations;
  // Takes a copy, not a reference: the table is a temporary that is destroyed at the end of this
  // statement, and a reference into it would dangle.
  const ModuleData with = moduleInputs(declared)["availability_references"];
  EXPECT_TRUE(with.complete);
  // Canonical text orders members by key, so the literal lists provider, provider_version,
  // retained, selection and source in that order. The selection is pasted in unescaped and must
  // hold no character that JSON escapes.
  EXPECT_EQ(canonical(with.policy.at("declaration_input")),
            R"({"provider":"tovrik","provider_version":"1.0.0","retained":true,"selection":")" +
                declarations->Selection + R"(","source":"git"})");

  // A partial section from a directory whose checkout metadata was read completely: only sparse is complete.
  ModuleTable dir = moduleInputs(Availability("partial", "directory", true));
  EXPECT_TRUE(dir["availability_sparse"].complete);
  EXPECT_EQ(dir["availability_sparse"].status, "partial");
  for (const char* name : {"availability_lfs", "availability_gitlinks", "availability_submodules",
                           "availability_references", "availability_diagnostics"}) {
    EXPECT_FALSE(dir[name].complete) << name;
    EXPECT_TRUE(dir[name].observed_only) << name;
  }
  EXPECT_EQ(dir["availability_sparse"].entities.count(key({"sparse_checkout_enabled", "", ".git/config"})), 1u);

  // Any repository-wide section lifts the standalone mark.
  profile::Report formats = Availability("complete", "git", false);
  // A section left at its defaults is enough, since its presence lifts the mark and not its
  // content.
  formats.formats = std::make_shared<formats::Report>();
  EXPECT_FALSE(moduleInputs(formats)["languages"].unsupported);
}

// An environments section with one requirement and one boundary, and the given diagnostic code and conflicts.
std::shared_ptr<environments::Report> Environments(const std::string& diagnostic,
                                                   std::vector<environments::Conflict> conflicts = {}) {
  auto s = std::make_shared<environments::Report>();
  s->provider_version = "1.1.0";
  s->source = "git";
  s->tree = "t";
  environments::Requirement& q = s->requirements.emplace_back();
  q.project_id = q.context_id = "p";
  q.dimension = "d";
  q.kind = "k";
  q.value = "v";
  q.state = "declared";
  q.evidence = "p";
  s->boundaries.push_back({"", "", "", "r", ""});
  if (!diagnostic.empty()) s->diagnostics.push_back({"global.json", diagnostic, "m"});
  s->conflicts = std::move(conflicts);
  return s;
}

TEST(TargetedModules, EnvironmentsAndLockfiles) {
  using profile::SectionId;
  ModuleTable t = moduleInputs(With(SectionId::kEnvironments, Environments("global-json-lenient-syntax")));
  const ModuleData& env = t["environments"];
  EXPECT_TRUE(env.present);
  EXPECT_TRUE(env.complete);
  EXPECT_TRUE(env.observed_only);
  EXPECT_EQ(env.reasons, (std::vector<std::string>{"environment declarations are observations; installed versions "
                                                   "and project applicability were not evaluated"}));
  // The provider version is not in the policy but in the metadata, so a different version is
  // reported without making the modules incomparable.
  EXPECT_EQ(env.policy.size(), 1u);
  EXPECT_EQ(env.metadata.at("provider_version").string_value(), "1.1.0");
  // An empty part still counts and is written as "0:", which makes the key "1:p1:p1:d1:k1:v0:".
  // The number and order of the parts are therefore part of the identity.
  EXPECT_EQ(env.entities.count("requirement:" + key({"p", "p", "d", "k", "v", ""})), 1u);
  EXPECT_EQ(env.entities.at("boundary:" + key({"r", "", "", ""})).evidence, (std::vector<std::string>{""}));
  EXPECT_EQ(env.entities.count("diagnostic:" + key({"global.json", "global-json-lenient-syntax", "m"})), 1u);
  // The diagnostic code decides: lenient syntax leaves the module complete, an invalid file does
  // not.
  EXPECT_FALSE(environments::CompareModule(*Environments("global-json-invalid")).complete);

  // Two conflicts whose evidence lists hold the same paths in different orders are one identity.
  const ModuleData conflicts =
      environments::CompareModule(*Environments("", {{"c", "d", {}, {"b", "a"}, ""}, {"c", "d", {}, {"a", "b"}, ""}}));
  EXPECT_TRUE(conflicts.duplicate);
  // The third part is the sorted evidence joined with a zero byte. The explicit length 3 is needed
  // because a string built from the bare literal would end at that byte and hold only "a".
  EXPECT_EQ(conflicts.entities.at("conflict:" + key({"c", "d", std::string("a\0b", 3)})).evidence,
            (std::vector<std::string>{"a", "b"}));

  // The environment mark: nothing but environments and declarations, no language rows or findings.
  profile::Report only = With(SectionId::kEnvironments, Environments(""));
  only.declarations = std::make_shared<declarations::Report>();
  ModuleTable marked = moduleInputs(only);
  for (const char* name : {"languages", "summary", "ecosystems", "frameworks", "layouts", "metrics", "metrics_files"}) {
    EXPECT_EQ(marked[name].reasons.back(), "repository_population_not_inspected_by_environment_report") << name;
    EXPECT_TRUE(marked[name].unsupported) << name;
  }
  // One language row shows that the repository population was looked at, so the report no longer
  // counts as environments only.
  only.languages.emplace_back().name = "Go";
  EXPECT_FALSE(moduleInputs(only)["languages"].unsupported);

  // Lockfiles: an indeterminate check weakens the module; two contexts of one project repeat an identity.
  auto lock = [](const std::string& check, const std::string& more_id, const std::string& more_state) {
    auto s = std::make_shared<lockfiles::Report>();
    s->Source = "git";
    lockfiles::Context& c = s->Contexts.emplace_back();
    c.ProjectID = c.ManifestPath = "web/package.json";
    c.LockfilePath = "web/package-lock.json";
    c.AssociationState = "observed";
    c.Checks.emplace_back().Status = check;
    if (!more_id.empty()) {
      // Adding a second context can move the first and leave c dangling, so c is filled completely
      // before this and not used afterwards.
      lockfiles::Context& other = s->Contexts.emplace_back();
      other.ProjectID = more_id;
      other.AssociationState = more_state;
    }
    return lockfiles::CompareModule(*s);
  };
  const ModuleData good = lock("match", "", "");
  EXPECT_TRUE(good.complete);
  EXPECT_TRUE(good.observed_only);
  // Both the manifest and the lockfile are evidence. The lockfile comes first because "-" sorts
  // before "." in byte order.
  EXPECT_EQ(good.entities.at("context:web/package.json").evidence,
            (std::vector<std::string>{"web/package-lock.json", "web/package.json"}));
  EXPECT_FALSE(lock("indeterminate", "", "").complete);
  EXPECT_TRUE(lock("match", "web/package.json", "observed").duplicate);
  EXPECT_FALSE(lock("match", "x", "unsupported").complete);
}

TEST(TargetedModules, ExplanationIsListedButNotCompared) {
  auto explanation = std::make_shared<explain::Report>();
  explanation->status = explain::DocumentStatus::kPartial;
  ModuleTable t = moduleInputs(With(profile::SectionId::kExplanation, explanation));
  EXPECT_TRUE(t["explanation"].present);
  EXPECT_EQ(t["explanation"].status, "partial");
  EXPECT_TRUE(t["explanation"].unsupported);
  EXPECT_FALSE(t["explanation"].complete);
  // The module is not compared at all, so it is marked unsupported and not as observed content,
  // which would still be matched.
  EXPECT_FALSE(t["explanation"].observed_only);
  EXPECT_TRUE(t["explanation"].entities.empty());
  EXPECT_EQ(t["explanation"].reasons, (std::vector<std::string>{"semantic_trace_comparison_not_supported"}));
  EXPECT_EQ(t["languages"].reasons.back(), "repository_population_not_inspected_by_standalone_targeted_report");
  // A report without targeted sections writes none of their modules.
  ModuleTable plain = moduleInputs(profile::newReport("/r"));
  for (const char* name : {"focus_primary", "focused_metrics_primary", "availability_lfs", "explanation",
                           "environments", "lockfiles", "assessment"}) {
    EXPECT_FALSE(plain[name].present) << name;
  }
  // The marks come only with targeted sections, so a plain report keeps its population modules
  // comparable.
  EXPECT_FALSE(plain["languages"].unsupported);
}

}  // namespace
}  // namespace tovrik::reportdiff
