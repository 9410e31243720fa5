// The projects collector as the scan engine sees it: fed with the scan's file results on the merging task.
#pragma once

#include <memory>
#include <string_view>

#include "scanner/collectors.h"

namespace tovrik::projects {

base::Result<std::unique_ptr<scanner::Accumulator>> NewScanCollector(const scanner::CollectorSetup& setup);

// The worker-side reader handed to the scan: a manifest's document, parsed once.
std::shared_ptr<const Document> ParseShared(std::string_view path, std::string_view content);

}  // namespace tovrik::projects
