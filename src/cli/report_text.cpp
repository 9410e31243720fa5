/*
 * Supplies writer functions that share one signature and composes the combined text of a whole
 * report. That text has a fixed order: the registry's sections placed before the languages, the
 * language statistics, three lists of findings, the registry's sections placed after the findings,
 * and last the metrics. The registry rows decide which sections the two registry passes write and
 * under which heading.
 */
#include "cli/report_text.h"

#include <ostream>
#include <string>

#include "cli/analyze_json.h"
#include "cli/languages.h"
#include "codemetrics/metrics_text.h"
#include "profile/sections.h"
#include "sections/catalog.h"

namespace tovrik::cli {
namespace {

// Turns the optional section into a pointer, null when absent, which is the form the metrics
// writer takes.
const profile::MetricsReport* Metrics(const profile::Report& r) { return r.metrics ? &*r.metrics : nullptr; }

// The text of `all` at `part`: the sections the registry places there, in document order, each under its
// heading when it has one and is present. The assessment and the focus are left out: they are read from the
// JSON form.
base::Error AllSections(std::ostream& out, const profile::Report& r, profile::AllText part) {
  for (const profile::SectionRow& row : profile::SectionRows()) {
    if (row.all_text != part) continue;
    const profile::SectionPtr& slot = profile::SlotOf(r, row.id);
    // A heading is written only over a present section. A row without a heading goes on to its
    // writer even when the section is absent, so that writer has to cope with absence itself.
    if (!row.all_heading.empty()) {
      if (!slot) continue;
      TOVRIK_RETURN_IF_ERROR(Put(out, "\n" + std::string(row.all_heading) + ":\n"));
    }
    const sections::TextWriter text = sections::Functions(row.id).text;
    // A row without a writer stops the whole text with an error if its section is present, and is
    // passed over if it is absent.
    TOVRIK_RETURN_IF_ERROR(text != nullptr ? text(out, r) : NoSectionText(slot, row.key));
  }
  return base::Error();
}

base::Error WriteAll(std::ostream& out, const profile::Report& r, const Options& o) {
  TOVRIK_RETURN_IF_ERROR(AllSections(out, r, profile::AllText::kBeforeLanguages));
  TOVRIK_RETURN_IF_ERROR(Put(out, "Languages:\n"));
  TOVRIK_RETURN_IF_ERROR(WriteLanguages(out, r.languages, o));
  const std::pair<std::string_view, const std::vector<profile::Finding>*> lists[] = {{"Ecosystems", &r.ecosystems},
                                                                                     {"Frameworks", &r.frameworks},
                                                                                     {"Layouts", &r.layouts}};
  // These three headings appear even over an empty list, unlike those of the registry's sections.
  for (const auto& [title, findings] : lists) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "\n" + std::string(title) + ":\n"));
    TOVRIK_RETURN_IF_ERROR(WriteFindings(out, *findings));
  }
  TOVRIK_RETURN_IF_ERROR(AllSections(out, r, profile::AllText::kAfterFindings));
  // Metrics are written here because their writer also needs an option, while the section writers
  // receive only the stream and the report.
  if (r.metrics) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "\nMetrics:\n"));
    TOVRIK_RETURN_IF_ERROR(codemetrics::writeMetrics(out, Metrics(r), o.metricsFiles));
  }
  return base::Error();
}

}  // namespace

base::Error WriteLanguagesOutput(std::ostream& out, const profile::Report& r, const Options& o) {
  return WriteLanguages(out, r.languages, o);
}

base::Error WriteEcosystemsJSON(std::ostream& out, const profile::Report& r, const Options& o) {
  return WriteJSON(out, r.ecosystems, o.workers);
}

base::Error WriteFrameworksJSON(std::ostream& out, const profile::Report& r, const Options& o) {
  return WriteJSON(out, r.frameworks, o.workers);
}

// The options stay unnamed because they are unused; the parameter is there to match ReportWriter.
base::Error WriteEcosystemsText(std::ostream& out, const profile::Report& r, const Options&) {
  return WriteFindings(out, r.ecosystems);
}

base::Error WriteFrameworksText(std::ostream& out, const profile::Report& r, const Options&) {
  return WriteFindings(out, r.frameworks);
}

base::Error WriteMetricsText(std::ostream& out, const profile::Report& r, const Options& o) {
  return codemetrics::writeMetrics(out, Metrics(r), o.metricsFiles);
}

base::Error WriteAllText(std::ostream& out, const profile::Report& r, const Options& o) { return WriteAll(out, r, o); }

base::Error NoSectionText(const profile::SectionPtr& section, std::string_view name) {
  if (!section) return base::Error();
  return base::NewError("text output of the " + std::string(name) + " section is not available in this build");
}

}  // namespace tovrik::cli
