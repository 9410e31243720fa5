#include "cli/report_text.h"

#include <ostream>
#include <string>

#include "availability/text.h"
#include "cli/analyze_json.h"
#include "cli/languages.h"
#include "cli/profilers.h"
#include "codemetrics/metrics_text.h"
#include "declarations/text.h"
#include "discovery/text.h"
#include "environments/environments.h"
#include "environments/text.h"
#include "focus/text.h"
#include "formats/text.h"
#include "lockfiles/lockfiles.h"
#include "lockfiles/text.h"
#include "packageevidence/packageevidence.h"
#include "packageevidence/text.h"
#include "projects/text.h"
#include "registries/registries.h"
#include "registries/text.h"
#include "rules/rules.h"
#include "rules/text.h"
#include "structure/text.h"

namespace tovrik::cli {
namespace {

const profile::MetricsReport* Metrics(const profile::Report& r) { return r.metrics ? &*r.metrics : nullptr; }

base::Error WriteDiscovery(std::ostream& out, const profile::Report& r) {
  return discovery::writeDiscovery(out, profile::SectionAs<discovery::Report>(r.discovery));
}

base::Error WriteGraph(std::ostream& out, const profile::Report& r) {
  return projects::writeGraph(out, profile::SectionAs<projects::GraphReport>(r.graph));
}

base::Error WriteProjects(std::ostream& out, const profile::Report& r) {
  return projects::writeProjects(out, profile::SectionAs<projects::Report>(r.projects));
}

base::Error WriteDeclarations(std::ostream& out, const profile::Report& r) {
  return declarations::writeProjectDeclarations(out, profile::SectionAs<declarations::Report>(r.declarations));
}

base::Error WriteEnvironments(std::ostream& out, const profile::Report& r) {
  return environments::writeEnvironments(out, profile::SectionAs<environments::Report>(r.environments));
}

base::Error WriteAvailability(std::ostream& out, const profile::Report& r) {
  return availability::writeAvailability(out, profile::SectionAs<availability::Report>(r.availability));
}

base::Error WriteFormats(std::ostream& out, const profile::Report& r) {
  return formats::writeFormats(out, profile::SectionAs<formats::Report>(r.formats));
}

base::Error WriteRegistries(std::ostream& out, const profile::Report& r) {
  return registries::writeRegistries(out, profile::SectionAs<registries::Report>(r.registries));
}

base::Error WritePackages(std::ostream& out, const profile::Report& r) {
  return packageevidence::writePackageEvidence(out, profile::SectionAs<packageevidence::Report>(r.package_evidence));
}

base::Error WriteLockfiles(std::ostream& out, const profile::Report& r) {
  return lockfiles::writeLockfiles(out, profile::SectionAs<lockfiles::Report>(r.lockfiles));
}

base::Error WriteRules(std::ostream& out, const profile::Report& r) {
  return rules::writeRules(out, profile::SectionAs<rules::Report>(r.rules));
}

// The text of a section whose writer is not part of this build: nothing for an absent section; a present one
// is refused rather than silently left out.
base::Error NoWriter(const profile::SectionPtr& section, std::string_view name) {
  if (!section) return base::Error();
  return base::NewError("text output of the " + std::string(name) + " section is not available in this build");
}

base::Error WriteAll(std::ostream& out, const profile::Report& r, const Options& o) {
  TOVRIK_RETURN_IF_ERROR(WriteAvailability(out, r));
  TOVRIK_RETURN_IF_ERROR(WriteFormats(out, r));
  TOVRIK_RETURN_IF_ERROR(WriteRegistries(out, r));
  TOVRIK_RETURN_IF_ERROR(WriteRules(out, r));
  TOVRIK_RETURN_IF_ERROR(WritePackages(out, r));
  TOVRIK_RETURN_IF_ERROR(WriteDiscovery(out, r));
  TOVRIK_RETURN_IF_ERROR(WriteGraph(out, r));
  TOVRIK_RETURN_IF_ERROR(Put(out, "Languages:\n"));
  TOVRIK_RETURN_IF_ERROR(WriteLanguages(out, r.languages, o));
  const std::pair<std::string_view, const std::vector<profile::Finding>*> lists[] = {{"Ecosystems", &r.ecosystems},
                                                                                     {"Frameworks", &r.frameworks},
                                                                                     {"Layouts", &r.layouts}};
  for (const auto& [title, findings] : lists) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "\n" + std::string(title) + ":\n"));
    TOVRIK_RETURN_IF_ERROR(WriteFindings(out, *findings));
  }
  TOVRIK_RETURN_IF_ERROR(WriteLockfiles(out, r));
  if (r.environments) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "\nEnvironments:\n"));
    TOVRIK_RETURN_IF_ERROR(WriteEnvironments(out, r));
  }
  TOVRIK_RETURN_IF_ERROR(WriteDeclarations(out, r));
  if (r.projects) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "\nProjects:\n"));
    TOVRIK_RETURN_IF_ERROR(WriteProjects(out, r));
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

base::Error WriteDiscoveryText(std::ostream& out, const profile::Report& r, const Options&) {
  return WriteDiscovery(out, r);
}

base::Error WriteFormatsText(std::ostream& out, const profile::Report& r, const Options&) {
  return WriteFormats(out, r);
}

base::Error WriteGraphText(std::ostream& out, const profile::Report& r, const Options&) { return WriteGraph(out, r); }

base::Error WriteProjectsText(std::ostream& out, const profile::Report& r, const Options&) {
  return WriteProjects(out, r);
}

base::Error WriteDeclarationsText(std::ostream& out, const profile::Report& r, const Options&) {
  return WriteDeclarations(out, r);
}

base::Error WriteAvailabilityText(std::ostream& out, const profile::Report& r, const Options&) {
  return WriteAvailability(out, r);
}

base::Error WriteEnvironmentsText(std::ostream& out, const profile::Report& r, const Options&) {
  return WriteEnvironments(out, r);
}

base::Error WritePackagesText(std::ostream& out, const profile::Report& r, const Options&) {
  return WritePackages(out, r);
}

base::Error WriteLockfilesText(std::ostream& out, const profile::Report& r, const Options&) {
  return WriteLockfiles(out, r);
}

base::Error WriteStructureText(std::ostream& out, const profile::Report& r, const Options&) {
  return structure::WriteStructure(out, structure::StructureSection(r.structure));
}

base::Error WriteFocusText(std::ostream& out, const profile::Report& r, const Options&) {
  return focus::writeFocus(out, r);
}

base::Error WriteRulesText(std::ostream& out, const profile::Report& r, const Options&) {
  TOVRIK_RETURN_IF_ERROR(WriteDiscovery(out, r));
  return WriteRules(out, r);
}

base::Error WriteRegistriesText(std::ostream& out, const profile::Report& r, const Options&) {
  TOVRIK_RETURN_IF_ERROR(WriteDiscovery(out, r));
  return WriteRegistries(out, r);
}

base::Error WriteProfilerText(std::ostream& out, const profile::Report& r, const Options& o, std::string_view p) {
  const Profiler* row = FindProfiler(p);
  if (row == nullptr) return base::Error();
  if (row->text != nullptr) return row->text(out, r, o);
  if (row->slot != nullptr) return NoWriter(r.*(row->slot), row->name);
  return base::Error();
}

}  // namespace tovrik::cli
