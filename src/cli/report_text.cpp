#include "cli/report_text.h"

#include <ostream>
#include <string>

#include "cli/analyze_json.h"
#include "cli/languages.h"
#include "codemetrics/metrics_text.h"
#include "profile/sections.h"
#include "sections/catalog.h"
#include "structure/text.h"

namespace tovrik::cli {
namespace {

const profile::MetricsReport* Metrics(const profile::Report& r) { return r.metrics ? &*r.metrics : nullptr; }

using S = profile::SectionId;

// The text of section `id` by its catalog writer.
base::Error Text(std::ostream& out, const profile::Report& r, S id) { return sections::Functions(id).text(out, r); }

// The assessment and the focus are left out of the text of `all`: they are read from its JSON form.
base::Error WriteAll(std::ostream& out, const profile::Report& r, const Options& o) {
  for (S id :
       {S::kAvailability, S::kFormats, S::kRegistries, S::kRules, S::kPackageEvidence, S::kDiscovery, S::kGraph}) {
    TOVRIK_RETURN_IF_ERROR(Text(out, r, id));
  }
  TOVRIK_RETURN_IF_ERROR(Put(out, "Languages:\n"));
  TOVRIK_RETURN_IF_ERROR(WriteLanguages(out, r.languages, o));
  const std::pair<std::string_view, const std::vector<profile::Finding>*> lists[] = {{"Ecosystems", &r.ecosystems},
                                                                                     {"Frameworks", &r.frameworks},
                                                                                     {"Layouts", &r.layouts}};
  for (const auto& [title, findings] : lists) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "\n" + std::string(title) + ":\n"));
    TOVRIK_RETURN_IF_ERROR(WriteFindings(out, *findings));
  }
  TOVRIK_RETURN_IF_ERROR(Text(out, r, S::kLockfiles));
  if (r.environments) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "\nEnvironments:\n"));
    TOVRIK_RETURN_IF_ERROR(Text(out, r, S::kEnvironments));
  }
  TOVRIK_RETURN_IF_ERROR(Text(out, r, S::kDeclarations));
  if (r.projects) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "\nProjects:\n"));
    TOVRIK_RETURN_IF_ERROR(Text(out, r, S::kProjects));
  }
  if (structure::StructureSection(r.structure) != nullptr) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "\nStructure:\n"));
    TOVRIK_RETURN_IF_ERROR(Text(out, r, S::kStructure));
  } else {
    TOVRIK_RETURN_IF_ERROR(NoSectionText(r.structure, "structure"));
  }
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

base::Error WriteEcosystemsJSON(std::ostream& out, const profile::Report& r, const Options&) {
  return WriteJSON(out, r.ecosystems);
}

base::Error WriteFrameworksJSON(std::ostream& out, const profile::Report& r, const Options&) {
  return WriteJSON(out, r.frameworks);
}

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
