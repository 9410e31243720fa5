// Forest mode of the map command: a directory that may hold many Git repositories (work trees, submodules, bare
// repositories) and many dependency, cache and build-output trees, written as one forest document: one map per
// repository root from its committed content, the environment trees counted once, and one residual directory map
// of everything outside them. A root whose map cannot be built is recorded and makes the forest partial.
//
// The document is compact JSON or, for a person at a terminal, a summary table, written in one write. Each root's
// map is turned into compact text as soon as it is built, so the run holds the maps' text, never their documents.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "forest/forest.h"
#include "mapdoc/mapdoc.h"
#include "profile/report.h"

namespace tovrik::cli {

inline constexpr std::string_view kForestMapOK = "ok";
inline constexpr std::string_view kForestMapFailed = "failed";

// One discovered root as the document shows it.
struct ForestRoot {
  forest::RootIdentity identity;  // remotes already classified against the forest
  std::string mapStatus;          // "ok" or "failed"; empty for a root of unknown identity
  std::string mapReason;
  int64_t workingTreeOnlyFiles = 0;
  int64_t symlinkFiles = 0;
  int64_t specialFiles = 0;
  // What the summary table shows of the root's map: its component count and up to three languages.
  int64_t components = 0;
  std::vector<std::string> languages;
};

struct ForestTotals {
  int64_t files = 0;
  int64_t bytes = 0;
};

// Everything of the forest document except the roots' maps, which are kept as text.
struct ForestDocument {
  std::string status;
  std::optional<mapdoc::Digest> digest;
  std::vector<mapdoc::QuestionCoverage> coverage;  // source_binding, roots, residual, environment_trees
  std::vector<ForestRoot> roots;
  std::vector<profile::SummarizedTree> environmentTrees;
  std::optional<mapdoc::Document> residual;
  std::optional<ForestTotals> residualTotals;
};

// The reason a root's failed scan gets, from the words of its error's text, first match wins: "no git repository"
// gives "no_git_repository", "HEAD" "head_unresolvable", "tree size" "tree_size_limit", "timeout" or "context"
// "timeout", anything else "scan_error".
std::string classifyMapError(const base::Error& err);

// The component count and the language column of the summary, taken from a root's map: the language-population
// content nodes by their byte count, largest first, equal counts by name; at most three.
void SummarizeRootMap(const mapdoc::Document& map, ForestRoot& root);

// The label of one remote in the summary's last column.
std::string extractRemoteLabel(std::string_view name, std::string_view kind, const std::optional<std::string>& url,
                               bool redacted);
std::string formatCount(int64_t n);
std::string formatBytes(int64_t n);
// `text` cut to at most `maxBytes` bytes on a character boundary with "…" appended, when it is longer than
// `limit` bytes; otherwise unchanged.
std::string CutForColumn(std::string_view text, size_t limit, size_t maxBytes);

// The text summary of a forest, and its one write.
std::string ForestSummaryText(const ForestDocument& doc);
base::Error writeForestSummary(std::ostream& out, const ForestDocument& doc);

// The compact JSON of one root entry; `mapJSON` is the compact text of its map, or empty when it has none.
base::Result<std::string> ForestRootJSON(const ForestRoot& root, std::string_view mapJSON);
// The compact JSON document, ending with a newline; `rootsJSON` are the root entries (ForestRootJSON), in order.
base::Result<std::string> ForestJSON(const ForestDocument& doc, std::span<const std::string> rootsJSON);

}  // namespace tovrik::cli
