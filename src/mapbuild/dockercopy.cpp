// Dockerfile copy analysis: whether a copy into the final stage survives to the end of the Dockerfile, and whether
// the file a COPY --from brings in comes, through stage copies and in-image copies, from a module's target/
// output in the build context. Works on the reader's instruction records alone; paths are compared lexically.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/lazy_regex.h"
#include "base/path.h"
#include "base/strings.h"
#include "mapbuild/deploy.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapbuild {

namespace {

using deployables::Reference;

const base::LazyRegex kDirectoryLikeExtension(R"(^\.(d|[0-9]+)$)");

bool isArchive(std::string_view name) { return base::HasSuffix(name, ".war") || base::HasSuffix(name, ".ear"); }

// What one walk may still spend; verdicts of RUN records are kept per record and artifact, so a record is
// classified once however often the walk passes it.
struct Spend {
  int64_t steps;
  bool out = false;
  std::unordered_map<std::string, bool> verdicts;

  bool step() {
    if (--steps < 0) out = true;
    return !out;
  }
};

bool runMayWrite(const std::vector<Reference>& records, std::string_view artifact, const Reference& run, Spend* spend) {
  bool known;
  if (spend) {
    std::string key = mapdoc::JoinKey({std::to_string(reinterpret_cast<uintptr_t>(&run)), artifact});
    auto it = spend->verdicts.find(key);
    if (it == spend->verdicts.end()) {
      it = spend->verdicts.emplace(std::move(key), dockerRunIsKnownBuildOrCopy(records, artifact, run)).first;
    }
    known = it->second;
  } else {
    known = dockerRunIsKnownBuildOrCopy(records, artifact, run);
  }
  if (!known) return true;
  for (const Reference& r : records) {
    if (spend && !spend->step()) return true;
    if (r.Kind == "run_copy" && r.Stage == run.Stage && r.Evidence.Line == run.Evidence.Line &&
        dockerWriteAffects(r.TargetPath, artifact)) {
      return true;
    }
  }
  return false;
}

bool mayWrite(const std::vector<Reference>& records, std::string_view artifact, const Reference& r, Spend* spend) {
  const std::string& k = r.Kind;
  if (k == "copy_from") return r.TargetPath.empty();
  if (k == "add_source" || k == "run_instruction_opaque") return true;
  if (k == "copy_opaque") return r.TargetPath.empty() || dockerWriteAffects(r.TargetPath, artifact);
  if (k == "copy_source" || k == "copy_source_stage") {
    return r.TargetPath.empty() || dockerWriteAffects(dockerCopyWrittenPath(r), artifact);
  }
  if (k == "run_instruction") return runMayWrite(records, artifact, r, spend);
  return false;
}

bool noInterveningWrites(const std::vector<Reference>& records, std::string_view stage, std::string_view artifact,
                         int64_t after, int64_t before, Spend* spend) {
  for (const Reference& r : records) {
    if (spend && !spend->step()) return false;
    if (r.Stage != stage || r.Evidence.Line <= after || r.Evidence.Line >= before) continue;
    if (mayWrite(records, artifact, r, spend)) return false;
  }
  return spend == nullptr || !spend->out;
}

}  // namespace

bool dockerWriteAffects(std::string_view written, std::string_view artifact) {
  return dockerPathWithin(artifact, written);
}

bool dockerCopyPathCarries(std::string_view target, std::string_view artifact) {
  return !target.empty() && !artifact.empty() && dockerPathWithin(artifact, target);
}

std::vector<std::string> dockerCopiedArtifactPaths(const Reference& copy) {
  const std::string& t = copy.TargetPath;
  const std::string_view v = base::path::Base(copy.Value);
  if (base::HasSuffix(t, "/")) return {base::path::Join({t, v})};
  if (isArchive(v) && !isArchive(base::path::Base(t))) return {t, base::path::Join({t, v})};
  return {t};
}

std::string dockerCopyWrittenPath(const Reference& copy) {
  const std::string& t = copy.TargetPath;
  if (base::HasSuffix(t, "/") && !base::HasSuffix(copy.Value, "/")) {
    const std::string cleaned = base::path::Clean(copy.Value);
    const std::string_view b = base::path::Base(cleaned);
    const std::string_view x = base::path::Ext(b);
    const bool directoryLike = x.empty() || x == b || b == "." || b == ".." ||
                               b.find_first_of("*?") != std::string_view::npos || kDirectoryLikeExtension->Match(x);
    if (!directoryLike) return base::path::Join({t, b});
  }
  return t;
}

std::string dockerCopyMappedSource(std::string_view source, std::string_view target, std::string_view artifact) {
  const bool directory = base::HasSuffix(target, "/");
  const std::string s = base::path::Clean(source), t = base::path::Clean(target), a = base::path::Clean(artifact);
  if (a == t) return s;
  if (directory && base::path::Base(s) == base::path::Base(a) && isArchive(base::path::Base(s))) return s;
  std::string_view r = a;
  if (base::HasPrefix(a, t + "/")) r = std::string_view(a).substr(t.size() + 1);
  return base::path::Join({s, r});
}

bool dockerArtifactPathIdentifiesModule(std::string_view mapped, std::string_view root) {
  const auto trimmed = [](std::string_view p) {
    std::string c = base::path::Clean(p);
    std::string_view v = base::TrimPrefix(c, "./");
    v = base::Trim(v, "/");
    return std::string(v);
  };
  const std::string m = trimmed(mapped);
  std::string r = trimmed(root);
  if (r == ".") r.clear();
  if (m.empty()) return false;
  std::string expected = "target/" + std::string(base::path::Base(m));
  if (!r.empty()) expected = r + "/" + expected;
  return m == expected;
}

bool dockerNoInterveningWrites(const std::vector<Reference>& records, std::string_view stage, std::string_view artifact,
                               int64_t after, int64_t before) {
  return noInterveningWrites(records, stage, artifact, after, before, nullptr);
}

bool dockerFinalCopySurvives(const std::vector<Reference>& references, const std::vector<Reference>& steps,
                             int64_t endLine, const Reference& copy) {
  for (const std::string& p : dockerCopiedArtifactPaths(copy)) {
    if (!dockerNoInterveningWrites(steps, copy.Stage, p, copy.Evidence.Line, endLine) ||
        !dockerNoInterveningWrites(references, copy.Stage, p, copy.Evidence.Line, endLine)) {
      return false;
    }
  }
  return true;
}

// A breadth-first walk backwards from the copied file: every stage copy and in-image copy that carries it is
// followed to its source, until a copy from the build context shows the module's output or nothing is left.
// Lines strictly decrease along every chain, but interleaved copies into directories can still make the
// number of distinct (stage, path) pairs grow exponentially with the length of the Dockerfile, so the walk has a
// budget; running out of it answers false ("not shown").
bool dockerContextIncludesModule(const std::vector<Reference>& references, const std::vector<Reference>& steps,
                                 std::string_view moduleRoot, int64_t copyLine, std::string_view sourceStage,
                                 std::string_view sourcePath, const DockerWalkLimits& limits) {
  if (sourceStage.empty() || sourcePath.empty()) return false;
  std::vector<Reference> all = references;
  all.insert(all.end(), steps.begin(), steps.end());
  struct StageAt {
    std::string name, artifactPath;
    int64_t beforeLine;
  };
  std::deque<StageAt> queue;
  queue.push_back({std::string(sourceStage), base::path::Clean(sourcePath), copyLine});
  std::unordered_map<std::string, int64_t> visited;
  Spend spend{limits.steps, false, {}};
  int64_t pops = 0;
  // An entry beyond what the remaining pops can take would never be examined: it is not kept.
  const auto push = [&queue, &pops, &limits](StageAt at) {
    if (static_cast<int64_t>(queue.size()) < limits.pops - pops) queue.push_back(std::move(at));
  };
  while (!queue.empty()) {
    if (++pops > limits.pops) return false;
    StageAt at = std::move(queue.front());
    queue.pop_front();
    if (at.artifactPath.size() > limits.pathBytes) continue;
    const std::string key = mapdoc::JoinKey({at.name, at.artifactPath});
    if (auto it = visited.find(key); it != visited.end() && it->second >= at.beforeLine) continue;
    visited[key] = at.beforeLine;
    for (const Reference& r : all) {
      if (!spend.step()) return false;
      if (r.Stage != at.name || r.Evidence.Line >= at.beforeLine) continue;
      if (r.Qualification != "local") continue;
      const int64_t line = r.Evidence.Line;
      if (r.Kind == "copy_source") {
        if (r.TargetPath.empty() || !dockerCopyPathCarries(r.TargetPath, at.artifactPath)) continue;
        if (dockerArtifactPathIdentifiesModule(dockerCopyMappedSource(r.Value, r.TargetPath, at.artifactPath),
                                               moduleRoot) &&
            noInterveningWrites(all, at.name, at.artifactPath, line, at.beforeLine, &spend)) {
          return true;
        }
      } else if (r.Kind == "copy_from") {
        if (r.SourceStage.empty() || r.SourcePath.empty() || !dockerCopyPathCarries(r.TargetPath, at.artifactPath)) {
          continue;
        }
        if (noInterveningWrites(all, at.name, at.artifactPath, line, at.beforeLine, &spend)) {
          push({r.SourceStage, dockerCopyMappedSource(r.SourcePath, r.TargetPath, at.artifactPath), line});
        }
      } else if (r.Kind == "run_copy") {
        if (r.SourcePath.empty() || !dockerCopyPathCarries(r.TargetPath, at.artifactPath)) continue;
        spend.steps -= static_cast<int64_t>(all.size());  // the verdict on the copy's own RUN scans the records
        if (noInterveningWrites(all, at.name, at.artifactPath, line, at.beforeLine, &spend) &&
            dockerRunAtLineIsSafe(all, at.name, at.artifactPath, line)) {
          push({at.name, dockerCopyMappedSource(r.SourcePath, r.TargetPath, at.artifactPath), line});
        }
      }
      if (spend.out) return false;
    }
  }
  return false;
}

}  // namespace tovrik::mapbuild
