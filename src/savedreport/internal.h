// What the loader's steps share: the bounded value tree, the readers of the report and its sections, and the
// state and cross-section checks.
#pragma once

#include <string_view>

#include "base/error.h"
#include "json/value.h"
#include "profile/report.h"
#include "profile/saved.h"
#include "profile/section.h"
#include "profile/sections.h"
#include "profile/source.h"
#include "savedreport/fields.h"

namespace tovrik::savedreport::internal {

// The value tree of `bytes` under the loader's token bounds: kErrLimits for a bound passed, kErrInvalid for a
// grammar error or a repeated member name. Only one value may be present (white space may follow).
base::Result<json::Value> ReadTree(std::string_view bytes);

// Whether a number literal stays within the character and exponent bounds.
bool BoundedNumber(std::string_view literal);

// The whole report against the profile types (`out` null: the shape only).
bool ReadReport(In& in, const json::Value& v, profile::Report* out);

// A section of type S read in the loader's context: the explanation, whose records are described here (every
// other section is read by its own folder, through the section catalog).
template <typename S>
bool ReadSectionAs(In& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<S>(in, v, out);
}

bool ReadExplanation(In& in, const json::Value& v, profile::SectionPtr* out);

// Whether every present section passes its own check and the sections agree on the identities they share.
bool ValidStates(const profile::Report& r);

}  // namespace tovrik::savedreport::internal
