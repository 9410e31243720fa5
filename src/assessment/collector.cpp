/*
 * Counts the files a scan selects, groups those whose names mark them as manifests or other
 * candidates, and turns the totals into the report's assessment section. A scan adapter feeds
 * results to the collector, which keeps running sums, evidence per kind and a tally of omission
 * reasons. At the end the adapter passes in the declaration and lockfile sections and stores the
 * finished section, or a degraded one when it fails validation. A tree over the size limit takes a
 * separate ending that first marks the section skipped.
 */
#include "assessment/collector.h"

#include <limits>

#include "assessment/internal.h"
#include "assessment/tables.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "declarations/collector.h"
#include "declarations/readers.h"
#include "lockfiles/lockfiles.h"
#include "profile/section.h"

namespace tovrik::assessment {
namespace {

constexpr int64_t kMaxInt64 = std::numeric_limits<int64_t>::max();
constexpr std::string_view kWarningSectionInvalid = "assessment_validation_failed";
constexpr std::string_view kReasonSectionInvalid = "section_validation_failed";

// The prefix and suffix may share a dot, so pylock.toml matches as well as pylock.dev.toml.
bool pythonLockName(std::string_view base) {
  return base == "uv.lock" || base == "pdm.lock" || base == "poetry.lock" ||
         (base::HasPrefix(base, "pylock.") && base::HasSuffix(base, ".toml"));
}

}  // namespace

Collector::Collector(std::string mode, std::string tree)
    : mode_(std::move(mode)), tree_(std::move(tree)), status_(profile::Spell(profile::Status::kComplete)) {}

// Tallies one occurrence of the reason and makes the section partial. Evidence omissions in Add
// raise the tally directly instead, so dropping a sample leaves the status alone.
void Collector::Record(const std::string& reason) {
  ++omissions_[reason];
  profile::MarkPartial(status_);
}

// Replaces earlier reasons with a single tree-limit entry and drops the git identity.
void Collector::SkipTree() {
  mode_ = "directory";
  tree_.clear();
  status_ = std::string(profile::Spell(profile::Status::kSkipped));
  omissions_.clear();
  omissions_[std::string(scanner::kTreeSizeLimit)] = 1;
}

void Collector::Add(const discovery::File& file) {
  const std::string& p = file.Path;
  const int64_t s = file.Size;
  // Counted before the path checks, so a file with an unusable path still shows in the totals.
  ++files_;
  // Stays false for a negative or overflowing size, so vendored bytes take in only sizes that also
  // entered the total. With 10 bytes of room left, a size of 20 is recorded as a reason and not
  // added.
  bool counted = false;
  if (s < 0) {
    Record("invalid_file_size");
  } else if (bytes_ > kMaxInt64 - s) {
    Record("inventory_bytes_overflow");
  } else {
    bytes_ += s;
    counted = true;
  }
  if (!base::utf8::Valid(p)) {
    Record("invalid_utf8_path");
    return;
  }
  if (!validSelectedPath(p)) {
    Record("invalid_selected_path");
    return;
  }
  if (discovery::LinguistVendored(file)) {
    ++vendored_files_;
    if (counted) vendored_bytes_ += s;
  }
  if (!declarations::UnderNodeModules(p)) {
    const std::string_view base = base::path::Base(p);
    if (base == "pnpm-workspace.yaml") unparsed_workspaces_.insert("pnpm_workspace_unparsed");
    if (base == "lerna.json") unparsed_workspaces_.insert("lerna_workspace_unparsed");
    if (base == "rush.json") unparsed_workspaces_.insert("rush_workspace_unparsed");
    if (pythonLockName(base)) python_lock_dirs_.insert(parentDir(p));
  }
  if (declarations::IsManifest(p)) {
    manifest_paths_.insert(p);
    ManifestClass mc = classifyManifest(p);
    // The NUL separators keep different splits apart: "ab" with "c" must not share a group with
    // "a" and "bc".
    std::string key = mc.kind + '\0' + mc.ecosystem + '\0' + mc.pattern;
    auto [it, fresh] = manifest_groups_.try_emplace(std::move(key));
    CandidateCount& group = it->second;
    if (fresh) {
      group.filename = mc.pattern;
      group.kind = mc.kind;
      group.ecosystem = mc.ecosystem;
    }
    ++group.files;
    // The separator has to be a std::string here, because adding a char to the literal would be
    // pointer arithmetic and leave no NUL in the key.
    ++populations_["filename_candidates" + std::string(1, '\0') + mc.ecosystem + '\0' + roleOf(p)];
    if (s >= 0) {
      if (group.bytes > kMaxInt64 - s) {
        Record("manifest_candidate_bytes_overflow");
      } else {
        group.bytes += s;
      }
    }
  }
  discovery::Classification cls = discovery::ClassifyCandidate(p);
  if (!cls.candidate) return;
  discovery::Candidate& c = *cls.candidate;
  // Must precede the grouping below, since the kind set here selects the count group, the evidence
  // set and the omission reason.
  if (c.kind == "manifest" && (base::HasSuffix(c.format, "_lock") || base::HasSuffix(c.format, "_checksums"))) {
    c.kind = "lockfile";
  }
  auto [git, gfresh] = kind_groups_.try_emplace(c.kind);
  if (gfresh) git->second.kind = c.kind;
  ++git->second.files;
  if (s >= 0) {
    if (git->second.bytes > kMaxInt64 - s) {
      Record("filename_candidate_bytes_overflow");
    } else {
      git->second.bytes += s;
    }
    c.bytes = s;
  }
  // Reads c.kind when called, so it must run before c is moved into the evidence set.
  auto omission = [&] { return std::string(internal::kEvidenceOmissionPrefix) + c.kind; };
  if (c.path.size() > kEvidencePathBytes) {
    ++omissions_[omission()];
    return;
  }
  auto [hit, hfresh] = evidence_.try_emplace(c.kind, kCandidateEvidencePerKind);
  if (hit->second.full()) ++omissions_[omission()];
  hit->second.Offer(std::move(c));
}

namespace {

// The collector in a scan: each selected regular file is added; a skip with a warning code, a path the walk left
// out with an omission code, a summarized tree and each tree-size warning are recorded.
class ScanCollector final : public scanner::Accumulator {
 public:
  explicit ScanCollector(std::unique_ptr<Collector> c) : c_(std::move(c)) {}

  base::Error Add(scanner::result& r) override {
    if (r.discoveryFile) {
      c_->Add(*r.discoveryFile);
      // A skipped file still counts as selected; just its first warning code becomes a reason.
      if (r.skipped && !r.warnings.empty() && !r.warnings.front().code.empty()) c_->Record(r.warnings.front().code);
    } else if (!r.path.empty() && !r.omission.empty()) {
      c_->Record(r.omission);
    }
    return base::Error();
  }

  void AddSummarizedTree(std::string_view) override { c_->Record("summarized_tree"); }

  base::Error Finish(const scanner::FinishContext& fc) override {
    for (size_t i = 0; i < fc.tree_limits; ++i) c_->Record(std::string(scanner::kTreeSizeLimit));
    FinishInputs in;
    const declarations::Collector* decl = declarations::Collector::FromScan(fc.declarations);
    if (decl != nullptr) {
      in.records = decl->ProjectRecords();
      in.interpreted_paths = decl->InterpretedPaths();
      declarations::OmittedPathList omitted = decl->OmittedPaths();
      in.omitted_manifest_paths = std::move(omitted.Paths);
      in.omitted_trees = std::move(omitted.Trees);
      in.omission_attribution_complete = omitted.Complete;
    }
    return finish(fc, in);
  }

  base::Error FinishTreeLimit(const scanner::FinishContext& fc) override {
    c_->SkipTree();
    return finish(fc, FinishInputs());
  }

 private:
  // Reads the declaration and lockfile sections from the report, so they must be stored there
  // beforehand. Errors other than an invalid section are wrapped and returned to the scan.
  base::Error finish(const scanner::FinishContext& fc, FinishInputs in) {
    in.declarations = profile::SectionAs<declarations::Report>(fc.report->declarations);
    in.lockfiles = profile::SectionAs<lockfiles::Report>(fc.report->lockfiles);
    auto report = c_->Finish(in);
    if (report.ok()) {
      fc.report->assessment = std::move(report).value();
      return base::Error();
    }
    if (!base::Is(report.error(), kErrSectionInvalid)) return base::Wrap(report.error(), "repository assessment");
    // Whatever the repository holds, the run must not fail on a section of its own making: the counts are
    // withheld behind a reason and the run says why.
    fc.report->warnings.push_back(
        {"", std::string(kWarningSectionInvalid),
         "repository assessment: " + report.error().message() + "; the section's counts are withheld"});
    fc.report->assessment = c_->Degraded(kReasonSectionInvalid);
    return base::Error();
  }

  std::unique_ptr<Collector> c_;
};

}  // namespace

// An empty mode counts as "directory", and the tree is passed on for git sources alone.
base::Result<std::unique_ptr<scanner::Accumulator>> NewScanCollector(const scanner::CollectorSetup& setup) {
  const std::string mode = setup.source.mode.empty() ? "directory" : setup.source.mode;
  const std::string tree = mode == "git" ? setup.source.tree : std::string();
  return std::unique_ptr<scanner::Accumulator>(
      std::make_unique<ScanCollector>(std::make_unique<Collector>(mode, tree)));
}

}  // namespace tovrik::assessment
