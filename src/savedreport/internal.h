// What the loader's steps share: the bounded value tree, the reader of the report, and the state and
// cross-section checks.
//
// The report is read by the strict reader its records' descriptions make (json/record.h), so the shape check and
// the decoding can never disagree about a member; each section behind its pointer is read by its own folder,
// through the section catalog, in the same context.
#pragma once

#include <string_view>

#include "base/error.h"
#include "json/record.h"
#include "json/value.h"
#include "profile/report.h"

namespace tovrik::savedreport::internal {

// The loader's reading context. It lives in this namespace so that the readers written here for a record of the
// report (the language row, whose saved form says more than its description) take part in every read.
struct In final : json::ReadIn {};

template <typename T>
using Rec = json::RecordReader<T, In>;

// The value tree of `bytes` under the loader's token bounds: kErrLimits for a bound passed, kErrInvalid for a
// grammar error or a repeated member name. Only one value may be present (white space may follow).
base::Result<json::Value> ReadTree(std::string_view bytes);
// Whether a number literal stays within the character and exponent bounds.
bool BoundedNumber(std::string_view literal);

// The whole report against the profile types (`out` null: the shape only).
bool ReadReport(In& in, const json::Value& v, profile::Report* out);

// Whether every present section passes its own check, which includes its agreement with the sections it is
// built on.
bool ValidStates(const profile::Report& r);

}  // namespace tovrik::savedreport::internal
