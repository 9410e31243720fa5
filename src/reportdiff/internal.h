// The engine's steps, shared by its source files and tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "comparison/module_data.h"
#include "json/value.h"
#include "profile/report.h"
#include "reportdiff/reportdiff.h"

namespace tovrik::reportdiff {

using comparison::Entity;
using comparison::ModuleData;
using comparison::ModuleTable;
using comparison::record;

// The module table of one validated profile report: every base and section module of the derived lists, each
// written once (a fresh record when the report lacks its section), then the marks the targeted sections put on the
// population modules. Never fails; once `ctx` is cancelled no further module is built (the caller looks at the
// context before it uses the table).
ModuleTable moduleInputs(const profile::Report& report, const base::Context& ctx = base::Context());

// The canonical JSON text of a value (json/canonical.h): object members in ascending bytewise order of their
// keys, array elements sorted by their own canonical texts (equal texts kept), compact, numbers as their literal
// text, strings escaped as in every document.
std::string canonical(const json::Value& v);

// The Value of one field value: digest and length of its canonical text, and the text when short enough.
Value value(const json::Value& v);

// The differing fields of two tables, in ascending order of field name; a field on one side only is a change
// with that side's value.
std::vector<FieldChange> compareFields(const std::map<std::string, json::Value>& base,
                                       const std::map<std::string, json::Value>& head);

// Max-min fair filling of `total` over `demands`, in order: equal portions of what is left to every demand not
// yet met (at least 1 each), until nothing is left or every demand is met.
std::vector<int64_t> fairShares(int64_t total, const std::vector<int64_t>& demands);

// The module list of a comparison in listing order: the modules every comparison lists, and the others either
// table has.
std::vector<std::string_view> moduleOrder(const ModuleTable& base, const ModuleTable& head);

// The comparison of two module tables under the shared budgets and fair second pass, before the output bound;
// identities are left empty. Once `ctx` is cancelled no further entity is compared (the caller looks at the
// context before it uses the report).
Report compareTables(ModuleTable base, ModuleTable head, const base::Context& ctx = base::Context());

// Sets the change's encoded_bytes (its compact JSON length) and stripped_bytes (the length once every value of its
// fields has lost its data).
void measure(Change& c);

// The compact JSON length of the document, from the known lengths of its changes.
int64_t documentBytes(const Report& r);

// Brings the document to at most `limit` bytes of compact JSON: first every kept change's values lose their
// data, then the module with most kept changes loses the later half of them, until the text fits;
// savedreport::kErrLimits when it cannot fit with no change kept.
base::Error fitOutput(Report& r, int64_t limit);

}  // namespace tovrik::reportdiff
