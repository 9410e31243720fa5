// The report of a directory whose tree-size pre-count tripped: no file is analysed, and every selected section is
// present, marked skipped or partial with the reason `tree_size_limit`.
#pragma once

#include <string>

#include "base/error.h"
#include "profile/report.h"
#include "scanner/collectors.h"
#include "scanner/options.h"
#include "scanner/report_builder.h"

namespace tovrik::scanner {

base::Result<profile::Report> treeLimitReport(const base::Context& ctx, platform::FileSystem& root,
                                              const std::string& abs_root, const Options& options,
                                              const SectionReaders& readers, Accumulators& acc);

}  // namespace tovrik::scanner
