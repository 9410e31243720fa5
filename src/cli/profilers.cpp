/*
 * Builds the profiler table once, on first use, and answers lookups, section selection and text
 * output from it. The language row comes first, then rows converted from the section catalog, then
 * the rows stated here. Pointers, references and spans handed out point into that table, which
 * stays unchanged until the program ends. Selection combines a row's own section bits with those
 * the options switch on, while text output prefers a row's own writer and otherwise goes through
 * the catalog section by section.
 */
#include "cli/profilers.h"

#include <string>
#include <vector>

#include "cli/report_text.h"
#include "sections/catalog.h"

namespace tovrik::cli {
namespace {

constexpr std::string_view kFindingsDescription =
    "Run the built-in detectors over the selected files and return findings with their evidence paths. Findings "
    "are hints under the supported detector rules, not proof of installed packages, runtime behavior, or build "
    "success. Use analyze declarations for bounded manifest parsing and workspace relationships.";

// The first example omits the command name because the root command runs the language statistics
// too.
constexpr std::string_view kLanguagesExamples[] = {"--json /checkout",
                                                   "analyze languages --source directory --breakdown /content"};
constexpr std::string_view kMetricsExamples[] = {"analyze metrics --files --json /checkout",
                                                 "analyze metrics --metrics-scope text --json /content"};
constexpr std::string_view kAllExamples[] = {"analyze all --discovery --json /content",
                                             "analyze all --declarations --environments --metrics --json /checkout"};

// The profilers that are no one section: name, flag groups, sections, traits, text and JSON writers, the
// selector flag of `all` with its help line, and the command help. The language statistics come first, the
// others after the profilers of the sections.
const Profiler kLanguages = {
    .name = "languages",
    .traits = traits::kSingleFile | traits::kQuietWithoutHead,
    .text = WriteLanguagesOutput,
    .json = WriteLanguagesOutput,
    .help = {
        "Classify source languages with Linguist-compatible statistics",
        "Report included language bytes and percentages. Git sources use the selected commit or exact tree (HEAD by "
        "default); --source directory reads current files. Vendored, generated, binary, and non-detectable files "
        "follow Linguist selection rules and the supported .gitattributes overrides. Empty statistics do not prove "
        "an empty directory; use discovery for a metadata inventory.",
        kLanguagesExamples}};
const Profiler kOwnRows[] = {
    {.name = "metrics",
     .flags = group::kFiles | group::kMetrics,
     .sections = section::kMetrics,
     .text = WriteMetricsText,
     .selector = &Options::metrics,
     .selector_help = "Count code, comment, and blank lines and estimate complexity with ucx",
     .help =
         {"Count lines, comments, code, and lexical complexity with ucx",
          "Measure the selected files with the ucx counter. The default scope follows language-statistics inclusion; "
          "--metrics-scope text includes all detected text languages. Lexical complexity is a counting heuristic, not "
          "a quality score. Use --files for bounded per-file detail, and inspect coverage before comparing totals.",
          kMetricsExamples}},
    {.name = "frameworks",
     .sections = section::kDetectors,
     .text = WriteFrameworksText,
     .json = WriteFrameworksJSON,
     .help = {"", kFindingsDescription, {}}},
    {.name = "ecosystems",
     .sections = section::kDetectors,
     .text = WriteEcosystemsText,
     .json = WriteEcosystemsJSON,
     .help = {"", kFindingsDescription, {}}},
    {.name = "all",
     .flags = group::kFiles | group::kStructure | group::kMetrics | group::kDiscovery | group::kNpmLocks |
              group::kSelectors | group::kRulesFile | group::kPackages,
     .sections = section::kDetectors,
     .text = WriteAllText,
     .help =
         {"Combine language statistics, ecosystem hints, and selected profilers",
          "Run the default language and filename-based detectors in one scan, adding optional profilers only when "
          "flags such as --assessment, --discovery, --declarations, --environments, --metrics, and --structure "
          "request them. Each module keeps its own population, coverage, and omissions, so totals need not describe "
          "identical files. Structural analysis requires an explicitly selected worker.",
          kAllExamples}},
};

// The profiler of section `id` from the row its folder states.
Profiler SectionProfiler(profile::SectionId id, const profile::ProfilerRow& row) {
  Profiler p;
  p.name = row.name;
  p.flags = row.flags;
  p.only = row.only;
  // The row states its use of the detectors as a flag of its own, which becomes the bit past the
  // line counter here. A row with the projects bit and that flag set ends up with both bits.
  p.sections = row.sections | (row.detectors ? section::kDetectors : 0);
  p.needs = row.needs;
  // With the id set and text, json and selector left null, this row takes its selector from
  // Options::selected and its text from the catalog.
  p.id = id;
  p.text_sections = row.text;
  p.selector_help = row.selector_help;
  p.help = row.help;
  return p;
}

const std::vector<Profiler>& Table() {
  static const std::vector<Profiler> table = [] {
    // Must stay the first element, since LanguagesProfiler returns the front of the table.
    std::vector<Profiler> out = {kLanguages};
    for (const sections::SectionFunctions& f : sections::Catalog()) {
      // Sections whose catalog row has no profiler add nothing, so they get no entry here.
      if (f.profiler != nullptr) out.push_back(SectionProfiler(f.id, *f.profiler));
    }
    out.insert(out.end(), std::begin(kOwnRows), std::end(kOwnRows));
    return out;
  }();
  return table;
}

}  // namespace

std::span<const Profiler> Profilers() { return Table(); }

const Profiler* FindProfiler(std::string_view name) {
  for (const Profiler& p : Table()) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

const Profiler& LanguagesProfiler() { return Table().front(); }

bool SelectorSet(const Profiler& p, const Options& options) {
  // Checked first, so languages, frameworks, ecosystems and all, which have no selector help, are
  // never counted as selected.
  if (p.selector_help.empty()) return false;
  if (p.selector != nullptr) return options.*(p.selector);
  return p.id.has_value() && options.selected.Has(*p.id);
}

Sections SelectedSections(const Profiler& p, const Options& options) {
  Sections s = p.sections;
  // The loop also meets p itself, which is harmless because adding bits twice changes nothing.
  // With only the metrics selector set, all yields the detectors and line counter bits.
  if ((p.flags & group::kSelectors) != 0) {
    for (const Profiler& other : Table()) {
      if (SelectorSet(other, options)) s |= other.sections;
    }
  }
  // Needed for a row that takes the metrics flags but not the selectors; for all, the loop has
  // already added this bit.
  if ((p.flags & group::kMetrics) != 0 && options.metrics) s |= section::kMetrics;
  return s;
}

base::Error WriteProfilerText(std::ostream& out, const profile::Report& r, const Options& o, std::string_view name) {
  const Profiler* row = FindProfiler(name);
  // An unknown name writes nothing and counts as success.
  if (row == nullptr) return base::Error();
  if (row->text != nullptr) return row->text(out, r, o);
  if (!row->id) return base::Error();
  // The span below may point at this array, so it has to live until the loop ends.
  const profile::SectionId own[] = {*row->id};
  const auto ids = row->text_sections.empty() ? std::span<const profile::SectionId>(own) : row->text_sections;
  for (profile::SectionId id : ids) {
    if (const sections::TextWriter text = sections::Functions(id).text) {
      // The first error ends the output, and text of earlier sections stays written.
      TOVRIK_RETURN_IF_ERROR(text(out, r));
    } else {
      TOVRIK_RETURN_IF_ERROR(NoSectionText(profile::SlotOf(r, id), row->name));
    }
  }
  return base::Error();
}

}  // namespace tovrik::cli
