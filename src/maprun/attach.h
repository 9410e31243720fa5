// Saved analyzer reports joined into a freshly built map: the `--attach KIND=PATH` values, the join of the
// reports against the map's snapshot, and the merge of what the join returns into the document.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "mapdoc/mapdoc.h"
#include "providerjoin/providerjoin.h"

namespace tovrik::maprun {

// The attachments of the `--attach` values in order: each value split at its first "=", kind and path trimmed,
// the kind kept as written. Refuses a value without "=" or with an empty kind or path, and a kind that is not
// one of the accepted names (letter case aside). Reads no file.
base::Result<std::vector<providerjoin::Attachment>> ParseAttachments(const std::vector<std::string>& values);

// The document with the attached reports joined in: no values gives the document unchanged; otherwise the
// parsed attachments are joined (`record_limit` per report, below 1 the join's default), their nodes, edges and
// ledger entries appended, their question coverage merged over the map's by question and scope, the analyzer
// coverage reconciled, and the result normalised. The join's diagnostics are appended to `diagnostics` as soon
// as the join succeeds, so a normalisation that fails still leaves them for the caller to show. A cancelled `ctx`
// ends it at the next look (the join's, between the steps, or normalisation's) with the context's error. `workers`
// is the run's worker setting, which bounds the normalisation's threads (mapdoc::Normalize).
base::Result<mapdoc::Document> JoinAttachments(const base::Context& ctx, mapdoc::Document doc,
                                               const std::vector<std::string>& values, bool caller_asserted,
                                               int record_limit, std::vector<providerjoin::Diagnostic>& diagnostics,
                                               int workers = 0);

}  // namespace tovrik::maprun
