// What the planner's files share: the section helpers (limits, scope id, status, work budget, order, output
// bound) and the evidence collection the plan calls.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "focus/focus.h"

namespace tovrik::focus::internal {

// The normalised limits, or "focus limits are outside supported bounds".
base::Result<Limits> normalizeLimits(const Limits& in);
using focus::scopeID;
// The identity text scopeID hashes.
std::string scopeIdentityText(std::string_view source, std::string_view tree, const Scope& scope);

void partial(Report& r);
// `partial`, then one "work-limit" omission unless one is already there.
void markWorkLimit(Report& r);
// One unit of the shared budget: true when spent, false when the budget is exhausted; the context's error when
// it is done.
base::Result<bool> spend(const base::Context& ctx, Coverage& coverage, int64_t limit);

// Project id, then path, then kind, then evidence (bytewise).
bool compareContext(const Context& a, const Context& b);
std::string compactJSON(const Relation& r);
void sortReport(Report& r);
// Halves the longest list until the compact section fits `output_bytes`.
base::Error boundOutput(const base::Context& ctx, Report& r);

// The test on the last element of a path that names a .NET project file.
bool dotnetProjectCandidate(std::string_view path);
// A .NET configuration file by name (global.json, nuget.config, packages.config, directory.build.props,
// directory.build.targets, directory.packages.props, in any letter case).
bool configurationCandidate(std::string_view path);
// "configuration", "declaration" or "" (the reference does not apply to this project kind).
std::string relationClass(std::string_view referenceKind, std::string_view projectKind);

struct workspaceParent {
  const ProjectRecord* project = nullptr;
  const declarations::Reference* reference = nullptr;
};

struct evidenceIndex {
  std::set<std::string, std::less<>> parsedIDs;
  std::map<std::string, std::vector<workspaceParent>, std::less<>> workspaceParents;
  std::map<std::string, std::vector<Context>, std::less<>> configurationContexts;  // by directory
};

// `records` sorted, `inventory` sorted by path; `complete` false when the budget ran out.
base::Error buildEvidenceIndex(const base::Context& ctx, const std::vector<File>& inventory,
                               const std::vector<ProjectRecord>& records, Coverage& coverage, int64_t workLimit,
                               evidenceIndex& index, bool& complete);
base::Error addProjectEvidence(const base::Context& ctx, Result& result, const ProjectRecord& record,
                               const evidenceIndex& index, const Limits& limits);
base::Error indexQueries(const base::Context& ctx, Result& result, const Limits& limits);

}  // namespace tovrik::focus::internal
