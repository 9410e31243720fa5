#include "cli/report_text.h"

#include <ostream>
#include <string>

#include "cli/analyze_json.h"
#include "cli/languages.h"
#include "cli/profilers.h"
#include "cli/section_text.h"
#include "codemetrics/metrics_text.h"
#include "focus/text.h"
#include "structure/text.h"

namespace tovrik::cli {
namespace {

const profile::MetricsReport* Metrics(const profile::Report& r) { return r.metrics ? &*r.metrics : nullptr; }

// The text of a section whose writer is not part of this build: nothing for an absent section; a present one
// is refused rather than silently left out.
base::Error NoWriter(const profile::SectionPtr& section, std::string_view name) {
  if (!section) return base::Error();
  return base::NewError("text output of the " + std::string(name) + " section is not available in this build");
}

// The assessment and the focus are left out of the text of `all`: they are read from its JSON form.
base::Error WriteAll(std::ostream& out, const profile::Report& r, const Options& o) {
  TOVRIK_RETURN_IF_ERROR(kAvailabilityText(out, r, o));
  TOVRIK_RETURN_IF_ERROR(kFormatsText(out, r, o));
  TOVRIK_RETURN_IF_ERROR(kRegistriesSectionText(out, r, o));
  TOVRIK_RETURN_IF_ERROR(kRulesSectionText(out, r, o));
  TOVRIK_RETURN_IF_ERROR(kPackagesText(out, r, o));
  TOVRIK_RETURN_IF_ERROR(kDiscoveryText(out, r, o));
  TOVRIK_RETURN_IF_ERROR(kGraphText(out, r, o));
  TOVRIK_RETURN_IF_ERROR(Put(out, "Languages:\n"));
  TOVRIK_RETURN_IF_ERROR(WriteLanguages(out, r.languages, o));
  const std::pair<std::string_view, const std::vector<profile::Finding>*> lists[] = {{"Ecosystems", &r.ecosystems},
                                                                                     {"Frameworks", &r.frameworks},
                                                                                     {"Layouts", &r.layouts}};
  for (const auto& [title, findings] : lists) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "\n" + std::string(title) + ":\n"));
    TOVRIK_RETURN_IF_ERROR(WriteFindings(out, *findings));
  }
  TOVRIK_RETURN_IF_ERROR(kLockfilesText(out, r, o));
  if (r.environments) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "\nEnvironments:\n"));
    TOVRIK_RETURN_IF_ERROR(kEnvironmentsText(out, r, o));
  }
  TOVRIK_RETURN_IF_ERROR(kDeclarationsText(out, r, o));
  if (r.projects) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "\nProjects:\n"));
    TOVRIK_RETURN_IF_ERROR(kProjectsText(out, r, o));
  }
  if (const auto* section = structure::StructureSection(r.structure)) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "\nStructure:\n"));
    TOVRIK_RETURN_IF_ERROR(structure::WriteStructure(out, section));
  } else {
    TOVRIK_RETURN_IF_ERROR(NoWriter(r.structure, "structure"));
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

base::Error WriteStructureText(std::ostream& out, const profile::Report& r, const Options&) {
  return structure::WriteStructure(out, structure::StructureSection(r.structure));
}

base::Error WriteFocusText(std::ostream& out, const profile::Report& r, const Options&) {
  return focus::writeFocus(out, r);
}

base::Error WriteRulesText(std::ostream& out, const profile::Report& r, const Options& o) {
  TOVRIK_RETURN_IF_ERROR(kDiscoveryText(out, r, o));
  return kRulesSectionText(out, r, o);
}

base::Error WriteRegistriesText(std::ostream& out, const profile::Report& r, const Options& o) {
  TOVRIK_RETURN_IF_ERROR(kDiscoveryText(out, r, o));
  return kRegistriesSectionText(out, r, o);
}

base::Error WriteProfilerText(std::ostream& out, const profile::Report& r, const Options& o, std::string_view p) {
  const Profiler* row = FindProfiler(p);
  if (row == nullptr) return base::Error();
  if (row->text != nullptr) return row->text(out, r, o);
  if (row->slot != nullptr) return NoWriter(r.*(row->slot), row->name);
  return base::Error();
}

}  // namespace tovrik::cli
