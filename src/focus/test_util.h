// Test helpers of the focus planner: declaration records and planning inputs built in memory. Tests only.
#pragma once

#include <string>
#include <vector>

#include "base/path.h"
#include "focus/focus.h"

namespace tovrik::focus::testing {

inline constexpr int64_t kFileSize = 10;

// A record of `kind` for the manifest `id`, rooted at its directory.
inline ProjectRecord Rec(const std::string& id, const std::string& kind, bool parsed = true,
                         std::vector<declarations::Reference> refs = {}, std::string name = "n") {
  ProjectRecord r;
  r.Project.ID = id;
  r.Project.Root = base::path::Dir(id);
  r.Project.Kind = kind;
  r.Project.Name = std::move(name);
  r.Project.References = std::move(refs);
  r.Parsed = parsed;
  return r;
}

// A declared reference; its target is present unless `status` says otherwise.
inline declarations::Reference DotnetRef(std::string kind, std::string value, std::string target, std::string evidence,
                                         std::string state = "declared", std::string condition = "",
                                         std::string status = "present") {
  declarations::Reference ref;
  ref.Kind = std::move(kind);
  ref.Value = std::move(value);
  ref.Target = std::move(target);
  ref.Evidence = std::move(evidence);
  ref.State = std::move(state);
  ref.Condition = std::move(condition);
  ref.TargetStatus = ref.Target.empty() ? "" : std::move(status);
  return ref;
}

// A complete directory input: every file of kFileSize bytes.
inline Input InputOf(const std::vector<std::string>& files, std::vector<ProjectRecord> records) {
  Input in;
  in.Source = "directory";
  for (const std::string& f : files) in.Inventory.push_back(File{f, kFileSize});
  in.Records = std::move(records);
  return in;
}

}  // namespace tovrik::focus::testing
