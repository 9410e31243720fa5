// Analyzer reports joined into a map document. The map command attaches saved reports of outside analyzers
// (SARIF 2.1.0 logs, Syft package inventories, noir HTTP endpoint inventories, Bifrost code-query reports);
// `Join` reads each one under a byte and a record limit, binds it to the mapped snapshot and returns what the map
// gains: tool-run nodes, further nodes and edges, coverage-ledger entries, question coverage and the routing plans.
//
//   providerjoin::JoinInput in = providerjoin::InputOf(doc, /*callerAssertsBinding=*/false);
//   TOVRIK_ASSIGN_OR_RETURN(providerjoin::JoinResult r,
//                           providerjoin::Join(ctx, {{"sarif", "lint.sarif"}}, 0, 0, in));
//   // append r.nodes and r.edges, copy r.entries into the ledger (LedgerEntry), merge r.questions ...
//
// Reports are data: they are read, never run. A report is read only when it is a regular file (looked up and
// opened without following a link and without blocking on a pipe), and never beyond the byte limit plus one byte.
// Whatever a report does not prove stays "partial" or "unknown"; every "complete" statement of a report that is
// not bound "verified" to the snapshot becomes "unknown" with "report_snapshot_not_verified". No single record
// can make the map invalid: values the map cannot hold, and a record that contradicts a node already joined, are
// dropped and counted on the report's tool-run node (property "refused_values") and its coverage entry. The facts
// one report adds are bounded by its record limit too; the rest are dropped and counted on its tool-run node
// (property "dropped_facts"), and its entry's reason names the limit. The code paths of an endpoint inventory's
// endpoints count among its records, after the endpoints: those past the limit are dropped and counted on its
// tool-run node (property "dropped_code_paths"), and each endpoint that lost some is partial with the limit's reason.
//
// Failures name the attachment kind ("attach sarif: ..."); on any failure nothing of the join is kept.
// Stateless; calls on different inputs may run at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "mapdoc/mapdoc.h"
#include "platform/named_file.h"
#include "providerjoin/common.h"

namespace tovrik::json {
class Writer;
}

namespace tovrik::providerjoin {

inline constexpr size_t kMaxAttachments = 16;
inline constexpr int64_t kDefaultByteLimit = 33554432;
inline constexpr int64_t kDefaultRecordLimit = 100000;
inline constexpr size_t kReadChunk = platform::kNamedReadChunk;

// One report to join, as the caller named it.
struct Attachment {
  std::string Kind;  // matched without regard to letter case
  std::string Path;
};

// How a report is bound to the mapped snapshot.
using Binding = mapdoc::LedgerBinding;

// One provider run.
struct CoverageEntry {
  std::string tool;
  std::string report_kind;
  std::string scope;
  Binding binding;
  bool ran = false;
  std::vector<std::string> covered_files;
  std::string state;
  std::string reason;
  // Values of the run that the map could not hold and that were dropped (not part of its ledger record).
  int64_t refused_values = 0;
  // The binding's own reason, kept when `reason` names the record limit instead (not part of its ledger record).
  std::string binding_reason;
  bool operator==(const CoverageEntry&) const = default;
};

// A non-fatal remark about a report.
struct Diagnostic {
  std::string kind;
  std::string message;
  bool operator==(const Diagnostic&) const = default;
};

// Something the caller must settle before running a plan.
struct Prerequisite {
  std::string name;
  bool observed = false;
  std::string reason;  // omitted when empty
  bool operator==(const Prerequisite&) const = default;
};

// One inert run plan.
struct Plan {
  std::string tool;
  std::string component_id;  // omitted when empty
  bool applicable = true;
  std::string reason;
  std::optional<std::vector<Prerequisite>> prerequisites;  // null when absent
  std::string scope;
  std::vector<std::string> argv;
  std::string report_kind;
  bool operator==(const Plan&) const = default;
};

struct JoinResult {
  std::vector<mapdoc::Node> nodes;
  std::vector<mapdoc::Edge> edges;
  std::vector<mapdoc::QuestionCoverage> questions;
  std::vector<Diagnostic> diagnostics;
  std::vector<CoverageEntry> entries;
  std::vector<Plan> plans;
};

// Joins the attachments in order, each read from `dirs` (the file system as the caller's paths name it) as
// platform::ReadNamedFile reads a named file. Byte and record limits below 1 select 32 MiB and 100,000. The context
// is checked before each attachment, each read, each record a reader joins and each step of ordering and merging
// the joined records; its error is returned as it is, except during a read ("attach <kind>: <error>").
base::Result<JoinResult> Join(const base::Context& ctx, const std::vector<Attachment>& attachments, int64_t byteLimit,
                              int64_t recordLimit, const JoinInput& input,
                              platform::Directories& dirs = *platform::OSDirectories());

// The inert run plans for the components of the input's map, de-duplicated and sorted; never fails.
std::vector<Plan> Route(const JoinInput& input);

// The map's ledger record of an entry, field by field.
mapdoc::CoverageLedgerEntry LedgerEntry(const CoverageEntry& entry);

void WriteJson(json::Writer& w, const Diagnostic& v);
void WriteJson(json::Writer& w, const Prerequisite& v);
void WriteJson(json::Writer& w, const Plan& v);

}  // namespace tovrik::providerjoin
