// The forest document: a directory that may hold many Git repositories (work trees, submodules, bare
// repositories) and many dependency, cache and build-output trees, as one document: one map per repository root
// from its committed content, the environment trees counted once, and one residual directory map of everything
// outside them. Written as compact JSON by the one JSON writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "forest/forest.h"
#include "json/writer.h"
#include "mapdoc/mapdoc.h"
#include "profile/report.h"

namespace tovrik::maprun {

inline constexpr std::string_view kForestMapOK = "ok";
inline constexpr std::string_view kForestMapFailed = "failed";
// The languages a root's summary row shows at most.
inline constexpr size_t kRootLanguages = 3;

// One discovered root as the document shows it.
struct ForestRoot {
  forest::RootIdentity identity;  // remotes already classified against the forest
  std::string mapStatus;          // "ok" or "failed"; empty for a root of unknown identity
  std::string mapReason;
  int64_t workingTreeOnlyFiles = 0;
  int64_t symlinkFiles = 0;
  int64_t specialFiles = 0;
  // What the summary table shows of the root's map: its component count and up to kRootLanguages languages.
  int64_t components = 0;
  std::vector<std::string> languages;
  // The root's map, when it was built and is kept for the document.
  std::optional<mapdoc::Document> map;
};

struct ForestTotals {
  int64_t files = 0;
  int64_t bytes = 0;
};

struct ForestDocument {
  mapdoc::CoverageStatus status = mapdoc::CoverageStatus::kUnknown;
  std::optional<mapdoc::Digest> digest;
  std::vector<mapdoc::QuestionCoverage> coverage;  // source_binding, roots, residual, environment_trees
  std::vector<ForestRoot> roots;
  std::vector<profile::SummarizedTree> environmentTrees;
  std::optional<mapdoc::Document> residual;
  std::optional<ForestTotals> residualTotals;
};

// The component count and the language column of the summary, taken from a root's map: the language-population
// content nodes by their byte count, largest first, equal counts by name; at most kRootLanguages.
void SummarizeRootMap(const mapdoc::Document& map, ForestRoot& root);

// A root entry: its members in order, empty ones left out, its map last.
void WriteJson(json::Writer& w, const ForestRoot& root);
void WriteJson(json::Writer& w, const ForestDocument& doc);

// The compact JSON document, ending with a newline.
base::Result<std::string> ForestJSON(const ForestDocument& doc);

}  // namespace tovrik::maprun
