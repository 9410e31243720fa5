// The scan's bridge to the lockfile analysis. It reads no content itself: it holds the job of every selected
// regular file so that the analysis can read lockfiles (and, for NuGet, the MSBuild files they depend on)
// after the walk through one bounded read function.
#include "lockfiles/accumulator.h"

#include <algorithm>
#include <map>

#include "base/context.h"
#include "base/path.h"
#include "base/strings.h"
#include "declarations/collector.h"
#include "platform/fs.h"

namespace tovrik::lockfiles {
namespace {

constexpr size_t kMaxPaths = 200000;
constexpr std::string_view kTreeSizeLimit = "tree_size_limit";

enum class Kind { kNone, kSized, kUnsized };

// Lock candidates by the last element of the path: lockfiles and NuGet project files carry their size; MSBuild
// directory files and alternative npm markers are named only.
Kind classify(std::string_view path) {
  const std::string_view name = base::path::Base(path);
  if (IsLockfileName(name) || IsNuGetLockProject(name)) return Kind::kSized;
  for (std::string_view m : {"Directory.Build.props", "Directory.Build.targets", "Directory.Packages.props"}) {
    if (base::EqualFoldASCII(name, m)) return Kind::kUnsized;
  }
  return IsAlternativeNPMMarker(name) ? Kind::kUnsized : Kind::kNone;
}

class lockfileAccumulator final : public scanner::Accumulator {
 public:
  explicit lockfileAccumulator(const scanner::Options& o)
      : maxFileBytes_(o.MaxFileBytes),
        errorPolicy_(o.ErrorPolicy),
        workspaceLocks_(o.NPMWorkspaceLocks || o.Assessment) {}

  base::Error Add(const scanner::result& r) override {
    for (const profile::Warning& w : r.warnings) {
      if (w.code == kTreeSizeLimit) incomplete(std::string(kTreeSizeLimit));
    }
    if (const std::string_view code = scanner::IncompleteBy(r, errorPolicy_); !code.empty()) {
      incomplete(std::string(code));
    }
    if (r.path.empty()) return base::Error();
    if (selected_.count(r.path) == 0) {
      if (selected_.size() >= kMaxPaths) {
        selectedComplete_ = false;
      } else if (r.selectedJob) {
        selected_.emplace(r.path, File{r.path, r.selectedJob->size, false});
      } else {
        selected_.emplace(r.path, File{r.path, 0, true});
      }
    }
    if (r.selectedJob) jobs_.emplace(r.path, *r.selectedJob);
    const Kind kind = classify(r.path);
    if (kind == Kind::kNone) return base::Error();
    if (files_.size() >= kMaxPaths) {
      incomplete("inventory_path_limit");
      return base::Error();
    }
    if (files_.count(r.path) != 0) return base::NewError("duplicate lockfile path");
    const int64_t size = kind == Kind::kSized && r.selectedJob ? r.selectedJob->size : 0;
    files_.emplace(r.path, File{r.path, size, !r.selectedJob});
    return base::Error();
  }

  base::Error Finish(const scanner::FinishContext& fc) override {
    const base::Context& ctx = fc.Ctx();
    if (ctx.Done()) return ctx.Err();
    root_ = fc.root;
    const declarations::Collector* collector = declarations::Collector::FromScan(fc.declarations);
    const declarations::Report* declared = collector != nullptr ? collector->report().get() : nullptr;
    if (!inventoryComplete_) {
      if (fc.report != nullptr) {
        const std::string source = declared != nullptr ? declared->Source : "directory";
        const std::string tree = declared != nullptr ? declared->Tree : "";
        fc.report->lockfiles = lockfiles::Skip(source, tree, omission_.empty() ? "inventory_incomplete" : omission_);
      }
      return base::Error();
    }
    if (declared == nullptr) return base::NewError("lockfiles require declaration evidence");

    LockfileInput in;
    in.Source = declared->Source;
    in.Tree = declared->Tree;
    for (auto& [path, f] : files_) in.Files.push_back(f);
    for (auto& [path, f] : selected_) in.Selected.push_back(f);
    in.SelectedComplete = selectedComplete_;
    in.InventoryComplete = true;
    in.OmittedFiles = 0;
    in.Declarations = std::make_shared<declarations::Report>(*declared);
    in.ProjectRecords = collector->ProjectRecords();
    const declarations::OmittedPathList omitted = collector->OmittedPaths();
    in.OmittedManifests = omitted.Paths;
    in.OmittedTrees = omitted.Trees;
    in.OmissionsComplete = omitted.Complete;
    in.Read = [this](const base::Context& c, std::string_view path, int64_t n) { return read(c, path, n); };
    in.WorkspaceLocks = workspaceLocks_;
    in.ErrorPolicy = errorPolicy_;

    Limits limits;
    if (maxFileBytes_ >= 1 && maxFileBytes_ <= kMaxFileBytes - 1) limits.FileBytes = maxFileBytes_;
    auto report = Analyze(ctx, limits, in);
    if (!report.ok()) {
      const base::Error err = report.error();
      return base::WrapWithText(err, "analyze lockfiles: " + err.message());
    }
    for (const Diagnostic& d : (*report)->Diagnostics) {
      if (d.Code == "file-read-error" &&
          std::find(readErrors_.begin(), readErrors_.end(), d.Path) == readErrors_.end()) {
        readErrors_.push_back(d.Path);
      }
    }
    if (fc.report != nullptr) fc.report->lockfiles = *report;
    return base::Error();
  }

  void Skip(std::string_view code, const scanner::SourceIdentity& source, profile::Report& report) override {
    report.lockfiles = lockfiles::Skip(source.mode, source.mode == "git" ? source.tree : "", code);
  }

  std::vector<std::string> ReadErrors() const override { return readErrors_; }

 private:
  void incomplete(std::string code) {
    inventoryComplete_ = false;
    selectedComplete_ = false;
    omission_ = std::move(code);
  }

  base::Result<ReadResult> read(const base::Context& ctx, std::string_view path, int64_t n) {
    auto it = jobs_.find(path);
    if (it == jobs_.end()) return base::NewError("lockfile is not a selected regular file");
    TOVRIK_ASSIGN_OR_RETURN(scanner::ReadResult got, scanner::ReadHeldJob(ctx, root_, it->second, n));
    return ReadResult{std::move(got.data), got.size};
  }

  int64_t maxFileBytes_;
  profile::ErrorPolicy errorPolicy_;
  bool workspaceLocks_;
  std::map<std::string, scanner::job, std::less<>> jobs_;
  std::map<std::string, File, std::less<>> files_;
  std::map<std::string, File, std::less<>> selected_;
  bool selectedComplete_ = true;
  bool inventoryComplete_ = true;
  std::string omission_;
  platform::FileSystem* root_ = nullptr;
  std::vector<std::string> readErrors_;
};

}  // namespace

base::Result<std::unique_ptr<scanner::Accumulator>> NewAccumulator(const scanner::CollectorSetup& setup) {
  if (setup.options == nullptr || !setup.options->Lockfiles) return std::unique_ptr<scanner::Accumulator>();
  return std::unique_ptr<scanner::Accumulator>(std::make_unique<lockfileAccumulator>(*setup.options));
}

}  // namespace tovrik::lockfiles
