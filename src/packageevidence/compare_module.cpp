#include "packageevidence/compare_module.h"

#include <string>
#include <utility>
#include <vector>

#include "comparison/fields.h"
#include "comparison/records.h"
#include "packageevidence/packageevidence.h"
#include "profile/section.h"

namespace tovrik::packageevidence {
namespace {

using comparison::encoded;
using comparison::ModuleData;
using comparison::TextKey;
using comparison::textValue;

constexpr TextKey kKeys[] = {{"relationship:", 5}};
constexpr comparison::ModuleRow kRows[] = {
    {"package_evidence", true,
     "Imported package, file and relationship observations matched by their reported IDs; provider scan "
     "completeness remains unproven.",
     kKeys}};

}  // namespace

ModuleData CompareModule(const Report& s) {
  ModuleData d = comparison::presentRecord(s.status);
  d.observed_only = true;
  d.AddReason("package_import_observations_do_not_prove_provider_scan_completeness");
  d.complete = profile::Is(d.status, profile::Status::kComplete) && s.coverage.import == "complete" &&
               s.coverage.provider_scan == "complete" && s.coverage.snapshot == "verified";
  d.policy = {{"provider", encoded(s.provider)},
              {"source_type", textValue(s.source.type)},
              {"limits", encoded(s.limits)}};
  d.metadata = {{"coverage", encoded(s.coverage)},
                {"source", encoded(s.source)},
                {"report_sha256", textValue(s.report_sha256)},
                {"diagnostics", encoded(s.diagnostics)}};
  for (const Package& p : s.packages) {
    std::vector<std::string> evidence;
    for (const Location& l : p.locations) {
      if (!l.path.empty()) evidence.push_back(l.path);
    }
    d.Add("package:" + p.id, encoded(p), std::move(evidence));
  }
  for (const Relationship& r : s.relationships) {
    d.Add("relationship:" + comparison::key({r.parent, r.child, r.type, r.parent_kind, r.child_kind}), encoded(r), {});
  }
  for (const File& f : s.files) d.Add("file:" + f.id, encoded(f), comparison::paths({f.location.path}));
  return d;
}

const comparison::ModuleSource kCompareModules = {kRows,
                                                  [](const profile::Report& r, comparison::ModuleTable& t) {
                                                    t["package_evidence"] = comparison::built<Report, CompareModule>(
                                                        r, profile::SectionId::kPackageEvidence);
                                                  },
                                                  comparison::Population::kInspected};

}  // namespace tovrik::packageevidence
