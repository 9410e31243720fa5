#include "cli/report_text.h"

#include <ostream>
#include <string>

#include "availability/text.h"
#include "cli/declarations_text.h"
#include "cli/environments_text.h"
#include "cli/languages.h"
#include "cli/lockfiles_text.h"
#include "cli/packages_text.h"
#include "cli/projects_text.h"
#include "cli/registries_text.h"
#include "cli/rules_text.h"
#include "cli/structure_text.h"
#include "codemetrics/metrics_text.h"
#include "discovery/text.h"
#include "environments/environments.h"
#include "focus/text.h"
#include "formats/text.h"
#include "lockfiles/lockfiles.h"
#include "packageevidence/packageevidence.h"
#include "registries/registries.h"
#include "rules/rules.h"

namespace tovrik::cli {
namespace {

const profile::MetricsReport* Metrics(const profile::Report& r) { return r.metrics ? &*r.metrics : nullptr; }

base::Error WriteDiscovery(std::ostream& out, const profile::Report& r) {
  return discovery::writeDiscovery(out, profile::SectionAs<discovery::Report>(r.discovery));
}

base::Error WriteGraph(std::ostream& out, const profile::Report& r) {
  return writeGraph(out, profile::SectionAs<projects::GraphReport>(r.graph));
}

base::Error WriteProjects(std::ostream& out, const profile::Report& r) {
  return writeProjects(out, profile::SectionAs<projects::Report>(r.projects));
}

base::Error WriteDeclarations(std::ostream& out, const profile::Report& r) {
  return writeProjectDeclarations(out, profile::SectionAs<declarations::Report>(r.declarations));
}

base::Error WriteEnvironments(std::ostream& out, const profile::Report& r) {
  return writeEnvironments(out, profile::SectionAs<environments::Report>(r.environments));
}

base::Error WriteAvailability(std::ostream& out, const profile::Report& r) {
  return availability::writeAvailability(out, profile::SectionAs<availability::Report>(r.availability));
}

base::Error WriteFormats(std::ostream& out, const profile::Report& r) {
  return formats::writeFormats(out, profile::SectionAs<formats::Report>(r.formats));
}

base::Error WriteRegistries(std::ostream& out, const profile::Report& r) {
  return writeRegistries(out, profile::SectionAs<registries::Report>(r.registries));
}

base::Error WritePackages(std::ostream& out, const profile::Report& r) {
  return writePackageEvidence(out, profile::SectionAs<packageevidence::Report>(r.package_evidence));
}

base::Error WriteLockfiles(std::ostream& out, const profile::Report& r) {
  return writeLockfiles(out, profile::SectionAs<lockfiles::Report>(r.lockfiles));
}

base::Error WriteRules(std::ostream& out, const profile::Report& r) {
  return writeRules(out, profile::SectionAs<rules::Report>(r.rules));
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
  if (const auto* structure = StructureSection(r.structure)) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "\nStructure:\n"));
    TOVRIK_RETURN_IF_ERROR(WriteStructure(out, structure));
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

base::Error Put(std::ostream& out, std::string_view text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) return base::NewError("write output: the output stream failed");
  return base::Error();
}

base::Error WriteProfilerText(std::ostream& out, const profile::Report& r, const Options& o, std::string_view p) {
  if (p == "languages") return WriteLanguages(out, r.languages, o);
  if (p == "frameworks") return WriteFindings(out, r.frameworks);
  if (p == "ecosystems") return WriteFindings(out, r.ecosystems);
  if (p == "metrics") return codemetrics::writeMetrics(out, Metrics(r), o.metricsFiles);
  if (p == "all") return WriteAll(out, r, o);
  if (p == "discovery") return WriteDiscovery(out, r);
  if (p == "formats") return WriteFormats(out, r);
  if (p == "graph") return WriteGraph(out, r);
  if (p == "projects") return WriteProjects(out, r);
  if (p == "declarations") return WriteDeclarations(out, r);
  if (p == "availability") return WriteAvailability(out, r);
  if (p == "environments") return WriteEnvironments(out, r);
  if (p == "packages") return WritePackages(out, r);
  if (p == "lockfiles") return WriteLockfiles(out, r);
  if (p == "structure") return WriteStructure(out, StructureSection(r.structure));
  if (p == "focus") return focus::writeFocus(out, r);
  if (p == "rules") {
    TOVRIK_RETURN_IF_ERROR(WriteDiscovery(out, r));
    return WriteRules(out, r);
  }
  if (p == "registries") {
    TOVRIK_RETURN_IF_ERROR(WriteDiscovery(out, r));
    return WriteRegistries(out, r);
  }
  const std::pair<std::string_view, const profile::SectionPtr*> sections[] = {{"graph", &r.graph},
                                                                              {"projects", &r.projects},
                                                                              {"structure", &r.structure},
                                                                              {"assessment", &r.assessment}};
  for (const auto& [name, section] : sections) {
    if (p == name) return NoWriter(*section, name);
  }
  return base::Error();
}

}  // namespace tovrik::cli
