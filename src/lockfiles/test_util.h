// Fixtures of the lockfiles tests: project records as the declarations collector retains them, and an input
// whose read function serves files from memory.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/context.h"
#include "base/path.h"
#include "lockfiles/lockfiles.h"

namespace tovrik::lockfiles::test {

inline declarations::Reference Ref(std::string kind, std::string value, std::string state, std::string condition,
                                   std::string evidence = "", std::string target = "") {
  declarations::Reference r;
  r.Kind = std::move(kind);
  r.Value = std::move(value);
  r.State = std::move(state);
  r.Condition = std::move(condition);
  r.Evidence = std::move(evidence);
  r.Target = std::move(target);
  return r;
}

// An npm project with registry dependencies given as (table, name, range).
inline declarations::ProjectRecord NPMRecord(
    const std::string& id, const std::vector<std::tuple<std::string, std::string, std::string>>& deps) {
  declarations::ProjectRecord r;
  r.Project.ID = id;
  r.Project.Root = base::path::Dir(id);
  r.Project.Kind = "npm";
  for (const auto& [table, name, range] : deps) {
    r.Project.References.push_back(Ref("npm-dependency", name + "@" + range, "declared", table, id));
  }
  r.Parsed = true;
  r.Complete = true;
  return r;
}

// A .NET project record as the declarations collector keeps it.
inline declarations::ProjectRecord DotnetRecord(const std::string& id) {
  declarations::ProjectRecord r;
  r.Project.ID = id;
  r.Project.Root = base::path::Dir(id);
  r.Project.Kind = "dotnet";
  r.Parsed = true;
  r.Complete = true;
  return r;
}

// A NuGet lockfile with one target per framework and the given Direct ids.
inline std::string NuGetLock(const std::vector<std::string>& frameworks, const std::vector<std::string>& direct) {
  std::string targets;
  for (const std::string& fw : frameworks) {
    std::string entries;
    for (const std::string& id : direct) {
      if (!entries.empty()) entries += ",";
      entries += "\"" + id + R"x(":{"type":"Direct","requested":"[1.0.0, )","resolved":"1.0.0"})x";
    }
    if (!targets.empty()) targets += ",";
    targets += "\"" + fw + "\":{" + entries + "}";
  }
  return R"({"version":1,"dependencies":{)" + targets + "}}";
}

// A workspace owner listing members (manifest paths) as resolved.
inline void AddMembers(declarations::ProjectRecord& owner, const std::vector<std::string>& members) {
  declarations::Requirement root;
  root.Kind = "npm-workspace-root";
  root.State = "declared";
  owner.Project.Requirements.push_back(root);
  for (const std::string& m : members) {
    owner.Project.References.push_back(Ref("npm-workspace-member", "packages/*", "resolved", "", owner.Project.ID, m));
  }
}

// An input over in-memory files: every file is selected; lockfile names and markers are lock candidates.
struct Fixture {
  std::map<std::string, std::string> files;
  std::vector<declarations::ProjectRecord> records;
  bool workspace = false;
  std::string policy = "fail";
  std::map<std::string, base::Error> failing;
  int reads = 0;

  LockfileInput Input() {
    LockfileInput in;
    in.Source = "directory";
    in.SelectedComplete = true;
    in.InventoryComplete = true;
    auto d = std::make_shared<declarations::Report>();
    d->Status = "complete";
    d->Source = "directory";
    for (const auto& r : records) d->Projects.push_back(r.Project);
    in.Declarations = d;
    in.ProjectRecords = records;
    in.OmissionsComplete = true;
    for (const auto& [path, data] : files) {
      File f{path, static_cast<int64_t>(data.size()), false};
      in.Selected.push_back(f);
      const std::string_view name = base::path::Base(path);
      if (IsLockfileName(name) || IsAlternativeNPMMarker(name)) {
        in.Files.push_back(IsLockfileName(name) ? f : File{path, 0, false});
      }
    }
    in.Read = [this](const base::Context&, std::string_view path, int64_t n) -> base::Result<ReadResult> {
      ++reads;
      if (auto f = failing.find(std::string(path)); f != failing.end()) return f->second;
      auto it = files.find(std::string(path));
      if (it == files.end()) return base::NewError("no such file");
      return ReadResult{it->second.substr(0, static_cast<size_t>(n)), static_cast<int64_t>(it->second.size())};
    };
    in.WorkspaceLocks = workspace;
    in.ErrorPolicy = *profile::ParseErrorPolicy(policy);
    return in;
  }
};

// A v3 lockfile whose root entry (and optional other entries) hold the given tables, as JSON text.
inline std::string Lock(const std::string& root_tables, const std::string& more = "") {
  return R"({"lockfileVersion":3,"requires":true,"packages":{"":{)" + root_tables + "}" +
         (more.empty() ? "" : "," + more) + "}}";
}

}  // namespace tovrik::lockfiles::test
