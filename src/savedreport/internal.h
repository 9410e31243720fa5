// What the loader's steps share: the bounded value tree, the readers of the report and its sections, and the
// state and cross-section checks.
#pragma once

#include <string_view>

#include "base/error.h"
#include "json/value.h"
#include "profile/report.h"
#include "profile/section.h"
#include "profile/sections.h"
#include "profile/source.h"
#include "savedreport/fields.h"

namespace tovrik::assessment {
class Report;
}  // namespace tovrik::assessment

namespace tovrik::declarations {
class Report;
}  // namespace tovrik::declarations

namespace tovrik::savedreport::internal {

// The value tree of `bytes` under the loader's token bounds: kErrLimits for a bound passed, kErrInvalid for a
// grammar error or a repeated member name. Only one value may be present (white space may follow).
base::Result<json::Value> ReadTree(std::string_view bytes);

// Whether a number literal stays within the character and exponent bounds.
bool BoundedNumber(std::string_view literal);

// The whole report against the profile types (`out` null: the shape only).
bool ReadReport(In& in, const json::Value& v, profile::Report* out);

// The section readers, one per optional slot of the report; null decodes as an absent section.
using SectionReader = bool (*)(In&, const json::Value&, profile::SectionPtr*);
// The reader of a section; nullptr for one this program cannot read back.
SectionReader ReaderFor(profile::SectionId id);

// A decoded section with the storage its text views point into.
template <typename S>
struct Owning : S {
  std::deque<std::string> texts;
};

template <typename S>
bool ReadSectionAs(In& in, const json::Value& v, profile::SectionPtr* out) {
  if (v.is_null()) {
    if (out) out->reset();
    return true;
  }
  if (!out) return Read(in, v, static_cast<S*>(nullptr));
  auto section = std::make_shared<Owning<S>>();
  In own{&section->texts};
  if (!Read(own, v, static_cast<S*>(section.get()))) return false;
  *out = std::move(section);
  return true;
}

bool ReadDiscovery(In& in, const json::Value& v, profile::SectionPtr* out);
bool ReadFormats(In& in, const json::Value& v, profile::SectionPtr* out);
bool ReadDeclarations(In& in, const json::Value& v, profile::SectionPtr* out);
bool ReadProjects(In& in, const json::Value& v, profile::SectionPtr* out);
bool ReadGraph(In& in, const json::Value& v, profile::SectionPtr* out);
bool ReadRegistries(In& in, const json::Value& v, profile::SectionPtr* out);
bool ReadRules(In& in, const json::Value& v, profile::SectionPtr* out);
bool ReadStructure(In& in, const json::Value& v, profile::SectionPtr* out);
bool ReadPackageEvidence(In& in, const json::Value& v, profile::SectionPtr* out);
bool ReadFocus(In& in, const json::Value& v, profile::SectionPtr* out);
bool ReadFocusedMetrics(In& in, const json::Value& v, profile::SectionPtr* out);
bool ReadAvailability(In& in, const json::Value& v, profile::SectionPtr* out);
bool ReadEnvironments(In& in, const json::Value& v, profile::SectionPtr* out);
bool ReadLockfiles(In& in, const json::Value& v, profile::SectionPtr* out);
bool ReadAssessment(In& in, const json::Value& v, profile::SectionPtr* out);
// Whether the ids a structural summary names are declared projects (counted ones where the summary counts them),
// checked only against a complete declarations section whose counted projects the summary's graph accounts for.
bool AssessmentStructureIDsMatch(const assessment::Report& a, const declarations::Report& d);
bool ReadExplanation(In& in, const json::Value& v, profile::SectionPtr* out);

// The status and source words of the core sections, then the targeted identities.
bool ValidStates(const profile::Report& r);
bool ValidTargetedStates(const profile::Report& r);

}  // namespace tovrik::savedreport::internal
