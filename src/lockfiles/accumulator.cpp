// The scan's bridge to the lockfile analysis. It reads no content itself. While results are merged it keeps the
// lock candidates, and for every selected path one compact entry (its size, whether a job came with it, and for a
// Git source the blob read) with the path text in shared blocks: the NuGet evaluation may import any selected
// file, but only a run with a .NET project record ever looks past the candidates, so the entries become the
// analysis's selected inventory only then. Reads go through one bounded read function after the walk.
#include "lockfiles/accumulator.h"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>

#include "base/context.h"
#include "base/path.h"
#include "base/strings.h"
#include "declarations/collector.h"
#include "platform/fs.h"

namespace tovrik::lockfiles {
namespace {

constexpr size_t kMaxPaths = 200000;
constexpr std::string_view kTreeSizeLimit = "tree_size_limit";
constexpr uint32_t kNoRead = std::numeric_limits<uint32_t>::max();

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

// Whether the analysis of these records evaluates a .NET project.
bool evaluatesDotnet(const std::vector<declarations::ProjectRecord>& records, const declarations::Report& declared) {
  auto dotnet = [](const declarations::Project& p) { return p.Kind == "dotnet"; };
  if (!records.empty()) {
    return std::any_of(records.begin(), records.end(),
                       [&](const declarations::ProjectRecord& r) { return dotnet(r.Project); });
  }
  return std::any_of(declared.Projects.begin(), declared.Projects.end(), dotnet);
}

class lockfileAccumulator final : public scanner::Accumulator {
 public:
  lockfileAccumulator(const scanner::Options& o, scanner::SourceIdentity source)
      : source_(std::move(source)),
        maxFileBytes_(o.MaxFileBytes),
        errorPolicy_(o.ErrorPolicy),
        workspaceLocks_(o.NPMWorkspaceLocks || o.Sections.Has(profile::SectionId::kAssessment)) {}

  base::Error Add(scanner::result& r) override {
    for (const profile::Warning& w : r.warnings) {
      if (w.code == kTreeSizeLimit) incomplete(std::string(kTreeSizeLimit));
    }
    if (const std::string_view code = scanner::IncompleteBy(r, errorPolicy_); !code.empty()) {
      incomplete(std::string(code));
    }
    if (r.path.empty()) return base::Error();
    record(r);
    const Kind kind = classify(r.path);
    if (kind == Kind::kNone) return base::Error();
    if (candidates_.size() >= kMaxPaths) {
      incomplete("inventory_path_limit");
      return base::Error();
    }
    if (candidates_.count(r.path) != 0) return base::NewError("duplicate lockfile path");
    const int64_t size = kind == Kind::kSized && r.selectedJob ? r.selectedJob->size : 0;
    candidates_.emplace(r.path, Candidate{File{r.path, size, !r.selectedJob}, entries_.size() - 1});
    return base::Error();
  }

  base::Error Finish(const scanner::FinishContext& fc) override {
    const base::Context& ctx = fc.Ctx();
    if (ctx.Done()) return ctx.Err();
    root_ = fc.root;
    const declarations::Collector* collector = declarations::Collector::FromScan(fc.declarations);
    std::shared_ptr<const declarations::Report> declared;
    if (collector != nullptr) declared = collector->report();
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
    in.Files.reserve(candidates_.size());
    for (auto& [path, c] : candidates_) in.Files.push_back(c.file);
    in.ProjectRecords = collector->ProjectRecords();
    in.SelectedComplete = true;
    // The analysis reads the selected inventory to evaluate .NET projects, and to learn how a path rewritten by
    // its path rules (backslashes in normalising mode) was written.
    if (evaluatesDotnet(in.ProjectRecords, *declared) || (!workspaceLocks_ && backslash_)) {
      in.Selected = selected(in.SelectedComplete);
    }
    in.InventoryComplete = true;
    in.OmittedFiles = 0;
    // The finished declarations section itself: the analysis only reads it.
    in.Declarations = std::move(declared);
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

  base::Error FinishTreeLimit(const scanner::FinishContext& fc) override {
    fc.report->lockfiles =
        lockfiles::Skip(source_.mode, source_.mode == "git" ? source_.tree : "", scanner::kTreeSizeLimit);
    return base::Error();
  }

  std::vector<std::string> ReadErrors() const override { return readErrors_; }

 private:
  struct Candidate {
    File file;
    size_t entry = 0;  // the result's entry
  };
  // One selected path as it arrived: its text (kept in `blocks_`), the job's size and read when a job came with it.
  struct Entry {
    std::string_view path;
    int64_t size = 0;
    uint32_t read = kNoRead;  // index into reads_
    bool job = false;
  };

  void incomplete(std::string code) {
    inventoryComplete_ = false;
    omission_ = std::move(code);
  }

  std::string_view keep(std::string_view text) {
    constexpr size_t kBlockBytes = 65536;
    if (text.size() > blockLeft_) {
      const size_t n = std::max(kBlockBytes, text.size());
      blocks_.push_back(std::unique_ptr<char[]>(new char[n]));  // filled before it is read: not cleared
      blockLeft_ = n;
      blockEnd_ = blocks_.back().get();
    }
    char* at = blockEnd_;
    std::copy(text.begin(), text.end(), at);
    blockEnd_ += text.size();
    blockLeft_ -= text.size();
    return std::string_view(at, text.size());
  }

  void record(const scanner::result& r) {
    Entry e;
    e.path = keep(r.path);
    if (base::ContainsByte(r.path, '\\')) backslash_ = true;
    if (r.selectedJob) {
      e.job = true;
      e.size = r.selectedJob->size;
      if (r.selectedJob->read) {
        e.read = static_cast<uint32_t>(reads_.size());
        reads_.push_back(r.selectedJob->read);
      }
    }
    entries_.push_back(e);
  }

  // The selected inventory, sorted by path: the first entry of each path, the first 200000 paths in arrival
  // order; `complete` is cleared when more arrived.
  std::vector<File> selected(bool& complete) const {
    std::vector<uint32_t> order(entries_.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return entries_[a].path < entries_[b].path; });
    order.erase(std::unique(order.begin(), order.end(),
                            [&](uint32_t a, uint32_t b) { return entries_[a].path == entries_[b].path; }),
                order.end());
    if (order.size() > kMaxPaths) {
      complete = false;
      std::vector<uint32_t> first = order;
      std::nth_element(first.begin(), first.begin() + kMaxPaths - 1, first.end());
      const uint32_t last = first[kMaxPaths - 1];
      order.erase(std::remove_if(order.begin(), order.end(), [&](uint32_t i) { return i > last; }), order.end());
    }
    std::vector<File> out;
    out.reserve(order.size());
    for (uint32_t i : order) {
      const Entry& e = entries_[i];
      out.push_back(File{std::string(e.path), e.size, !e.job});
    }
    return out;
  }

  // The entry whose job is held under `path`: the first that came with a job. A candidate's is its own entry (a
  // path seen twice as a candidate ends the scan); any other path (a NuGet import) is found through an index of
  // every job, built on the first such read.
  const Entry* jobFor(std::string_view path) {
    if (auto it = candidates_.find(path); it != candidates_.end()) {
      const Entry& e = entries_[it->second.entry];
      return e.job ? &e : nullptr;
    }
    if (!indexed_) {
      indexed_ = true;
      jobAt_.reserve(entries_.size());
      for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].job) jobAt_.try_emplace(entries_[i].path, i);
      }
    }
    auto it = jobAt_.find(path);
    return it == jobAt_.end() ? nullptr : &entries_[it->second];
  }

  base::Result<ReadResult> read(const base::Context& ctx, std::string_view path, int64_t n) {
    const Entry* e = jobFor(path);
    if (e == nullptr) return base::NewError("lockfile is not a selected regular file");
    const scanner::JobRead none;
    TOVRIK_ASSIGN_OR_RETURN(scanner::ReadResult got,
                            scanner::ReadHeld(ctx, root_, e->read != kNoRead ? reads_[e->read] : none, e->path, e->size,
                                              n));
    return ReadResult{std::move(got.data), got.size};
  }

  scanner::SourceIdentity source_;
  int64_t maxFileBytes_;
  profile::ErrorPolicy errorPolicy_;
  bool workspaceLocks_;
  std::map<std::string, Candidate, std::less<>> candidates_;
  // The text of every selected path, in blocks that never move, so that entries and indexes hold views.
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* blockEnd_ = nullptr;
  size_t blockLeft_ = 0;
  bool backslash_ = false;  // a selected path holds a backslash
  std::vector<Entry> entries_;
  std::vector<scanner::JobRead> reads_;
  std::unordered_map<std::string_view, size_t> jobAt_;  // path -> entry of its job, once `indexed_`
  bool indexed_ = false;
  bool inventoryComplete_ = true;
  std::string omission_;
  platform::FileSystem* root_ = nullptr;
  std::vector<std::string> readErrors_;
};

}  // namespace

base::Result<std::unique_ptr<scanner::Accumulator>> NewAccumulator(const scanner::CollectorSetup& setup) {
  if (setup.options == nullptr || !setup.options->Sections.Has(profile::SectionId::kLockfiles)) {
    return std::unique_ptr<scanner::Accumulator>();
  }
  return std::unique_ptr<scanner::Accumulator>(std::make_unique<lockfileAccumulator>(*setup.options, setup.source));
}

}  // namespace tovrik::lockfiles
