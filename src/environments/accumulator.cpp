// The scan's bridge to the environments profiler. It never reads content itself: the profiler reads through the
// read function below, which serves only the selected global.json and toolchain files, from the Git blob or from
// the file below the scan root, never more than it is asked for.
#include "environments/accumulator.h"

#include <map>
#include <set>

#include "base/context.h"
#include "base/path.h"
#include "declarations/collector.h"
#include "environments/environments.h"
#include "platform/fs.h"

namespace tovrik::environments {
namespace {

constexpr std::string_view kTreeSizeLimit = "tree_size_limit";

// Names whose content may be read. Directory.Build.props is absent on purpose of the split in Add:
// it is inventoried, but no job is kept for it.
bool readable(std::string_view name) {
  return name == "global.json" || name == ".python-version" || name == ".node-version" || name == ".nvmrc" ||
         name == "rust-toolchain" || name == "rust-toolchain.toml";
}

// Collects paths and jobs in Add, then makes the section in Finish or FinishTreeLimit. Once
// complete_ is false, Finish skips the analysis and reports omission_ instead.
class environmentAccumulator final : public scanner::Accumulator {
 public:
  // Its Add reads the result only (it copies the jobs it keeps) and touches its own state only.
  environmentAccumulator(int64_t max_file_bytes, profile::ErrorPolicy policy, scanner::SourceIdentity source)
      : Accumulator({.mergesApart = true}),
        maxFileBytes_(max_file_bytes),
        policy_(policy),
        source_(std::move(source)) {}

  base::Error Add(scanner::result& r) override {
    for (const profile::Warning& w : r.warnings) {
      if (w.code == kTreeSizeLimit) incomplete(kTreeSizeLimit);
    }
    const std::string_view name = base::path::Base(r.path);
    // This check and the warning loop come before the name filter, so an omission on an unrelated
    // source file also makes the inventory incomplete.
    if (const std::string_view code = scanner::IncompleteBy(r, policy_); !code.empty()) incomplete(code);
    if (!readable(name) && name != "Directory.Build.props") return base::Error();
    // Tested before the insert, so files_ never grows past the limit. One path more is not an
    // error; it turns the section into a skipped one.
    if (static_cast<int64_t>(files_.size()) >= kInventoryPathLimit) {
      incomplete("inventory_path_limit");
      return base::Error();
    }
    if (files_.count(r.path) != 0) return base::NewError("duplicate environment configuration path");
    File f;
    f.Path = r.path;
    if (readable(name) && r.selectedJob) {
      jobs_.emplace(r.path, *r.selectedJob);
      f.Size = r.selectedJob->size;
    }
    // A path without a job, such as a link, still enters the inventory but is marked here, and
    // read refuses it.
    f.NonRegular = !r.selectedJob.has_value();
    files_.emplace(r.path, std::move(f));
    return base::Error();
  }

  // The order matters: cancellation first, then the incomplete case, which succeeds with a skipped
  // section even without declarations, and then the demand for declarations. root_ is set before
  // Analyze because the read callback uses it.
  base::Error Finish(const scanner::FinishContext& fc) override {
    const base::Context& ctx = fc.Ctx();
    if (ctx.Done()) return ctx.Err();
    root_ = fc.root;
    const declarations::Collector* collector = declarations::Collector::FromScan(fc.declarations);
    const declarations::Report* declared = collector != nullptr ? collector->report().get() : nullptr;
    if (!complete_) {
      if (fc.report != nullptr) {
        const std::string source = declared != nullptr && !declared->Source.empty() ? declared->Source : "directory";
        const std::string tree = declared != nullptr && !declared->Source.empty() ? declared->Tree : "";
        fc.report->environments =
            environments::Skip(source, tree, omission_.empty() ? "inventory_incomplete" : omission_);
      }
      return base::Error();
    }
    if (declared == nullptr) return base::NewError("environments require declaration evidence");
    EnvironmentInput in;
    in.Source = declared->Source;
    in.Tree = declared->Tree;
    for (auto& [path, f] : files_) in.Files.push_back(f);
    in.Declarations = collector->report();
    in.ProjectRecords = collector->ProjectRecords();
    // The callback captures this and gives access to held jobs alone, so Analyze cannot open other
    // paths through it.
    in.Read = [this](const base::Context& c, const std::string& path, int64_t n) { return read(c, path, n); };
    in.ErrorPolicy = policy_;
    // A file size limit within range replaces the default. With 100000 the global.json limit
    // becomes 100000 but the toolchain limit keeps its default, as 100000 is above 65535; with 0
    // both keep theirs.
    if (maxFileBytes_ >= 1 && maxFileBytes_ <= 1048575) in.Limits.global_json_bytes = maxFileBytes_;
    if (maxFileBytes_ >= 1 && maxFileBytes_ <= 65535) in.Limits.toolchain_file_bytes = maxFileBytes_;
    auto report = Analyze(ctx, in);
    if (!report.ok()) {
      const base::Error& cause = report.error();
      return base::WrapWithText(cause, "analyze environments: " + cause.message());
    }
    // Kept as well as handed to the profile, since ReadErrors takes its paths from these
    // diagnostics.
    report_ = *report;
    if (fc.report != nullptr) fc.report->environments = report_;
    return base::Error();
  }

  // Takes the source from construction, not from declarations, and passes a tree on for "git"
  // alone.
  base::Error FinishTreeLimit(const scanner::FinishContext& fc) override {
    fc.report->environments =
        environments::Skip(source_.mode, source_.mode == "git" ? source_.tree : "", scanner::kTreeSizeLimit);
    return base::Error();
  }

  // The set sorts the paths and drops repeats. The list is empty when no analysis has succeeded.
  std::vector<std::string> ReadErrors() const override {
    std::set<std::string> paths;
    if (report_) {
      for (const Diagnostic& d : report_->diagnostics) {
        if (d.Code == "file-read-error") paths.insert(d.Path);
      }
    }
    return {paths.begin(), paths.end()};
  }

 private:
  // A later call overwrites the code, so the last omission seen is the one reported; complete_
  // never returns to true.
  void incomplete(std::string_view code) {
    complete_ = false;
    omission_ = std::string(code);
  }

  base::Result<scanner::ReadResult> read(const base::Context& ctx, const std::string& path, int64_t n) {
    auto it = jobs_.find(path);
    if (it == jobs_.end()) return base::NewError("environment configuration is not a selected regular file");
    return scanner::ReadHeldJob(ctx, root_, it->second, n);
  }

  int64_t maxFileBytes_;
  profile::ErrorPolicy policy_;
  bool complete_ = true;
  std::string omission_;
  std::map<std::string, scanner::job> jobs_;
  std::map<std::string, File> files_;
  platform::FileSystem* root_ = nullptr;
  std::shared_ptr<Report> report_;
  scanner::SourceIdentity source_;
};

}  // namespace

// A null pointer inside a successful result means the section was not selected, which is different
// from an error.
base::Result<std::unique_ptr<scanner::Accumulator>> NewAccumulator(const scanner::CollectorSetup& setup) {
  if (setup.options == nullptr || !setup.options->Sections.Has(profile::SectionId::kEnvironments)) {
    return std::unique_ptr<scanner::Accumulator>();
  }
  return std::unique_ptr<scanner::Accumulator>(
      std::make_unique<environmentAccumulator>(setup.options->MaxFileBytes, setup.options->ErrorPolicy, setup.source));
}

}  // namespace tovrik::environments
