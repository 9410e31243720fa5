// `analyze explain`: one question about one snapshot — why a file counts, or does not count, as a language
// (--file), or which static facts support a declared project (--project) — answered fresh from a targeted scan
// or from the sections a saved profile report retained (--report), never opening the recorded source directory
// or an evidence path. The answer is an explanation document inside a profile report (--json) or its text.
#pragma once

#include <memory>
#include <string_view>

#include "base/error.h"
#include "cli/options.h"
#include "command/command.h"
#include "explain/explain.h"
#include "profile/report.h"

namespace tovrik::cli {

// The one source identity of a report's sourced sections (the line counter among them, in the order the
// definition consults them), then the answer to the query (`kind` "language-path" or "project") from its retained
// sections under that identity. `evidence` is "fresh" or "retained"; `report_sha256` is the saved report's digest
// (empty for fresh evidence). Sections that name different modes or trees fail with "saved evidence has conflicting
// source identities".
base::Result<explain::Report> explainProfileEvidence(const profile::Report& report, std::string_view kind,
                                                     std::string_view path, std::string_view evidence,
                                                     std::string_view report_sha256);

}  // namespace tovrik::cli
