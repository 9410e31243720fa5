// The scan's bridge to the availability collector: gitlinks, pointer candidates and inventory omissions while
// results are merged; then the root `.gitmodules`, a directory source's local checkout metadata under `.git`,
// and the missing references of the finished project sections. It never runs Git and reads only below the
// scan root, each file once under a fixed limit.
#include "availability/accumulator.h"

#include <algorithm>
#include <tuple>

#include "availability/collector.h"
#include "availability/references.h"
#include "base/context.h"
#include "platform/fs.h"

namespace tovrik::availability {
namespace {

constexpr int64_t kMetadataConfigBytes = 1048576;
constexpr int64_t kMetadataIndexBytes = 16777216;
constexpr std::string_view kTreeSizeLimit = "tree_size_limit";

struct Metadata {
  bool exists = false;
  bool regular = false;
  std::string data;
  int64_t size = 0;
};

// Whether an open failure means that nothing is there (a missing entry, or a file where a directory is wanted).
bool Absent(const base::Error& err) {
  return base::Is(err, platform::ErrNotExist) || base::Is(err, platform::ErrNotDirectory);
}
// Whether an open failure means that the entry is there but is no regular file (a link stands for itself).
bool Irregular(const base::Error& err) {
  return base::Is(err, platform::ErrNotRegular) || base::Is(err, platform::ErrSymlink);
}

// Opens a metadata file once (no link followed, no wait on a pipe or device), checks the opened file and reads at
// most `limit` bytes from that same descriptor; its size is the opened file's.
base::Result<Metadata> readOptionalMetadata(const base::Context& ctx, platform::FileSystem& root, std::string_view path,
                                            int64_t limit) {
  if (ctx.Done()) return ctx.Err();
  Metadata m;
  auto file = root.Open(path);
  if (!file.ok()) {
    if (Absent(file.error())) return m;
    if (!Irregular(file.error())) return file.error();
    m.exists = true;
    return m;
  }
  platform::File& f = **file;
  m.exists = true;
  m.regular = f.Info().IsRegular();
  m.size = f.Info().size;
  if (!m.regular || limit <= 0) return m;
  // One byte past the size shows a file that grew after it was opened.
  const int64_t want = std::min<int64_t>(limit, m.size + 1);
  m.data.resize(static_cast<size_t>(std::max<int64_t>(want, 0)));
  auto n = platform::ReadFullAt(f, std::span<uint8_t>(reinterpret_cast<uint8_t*>(m.data.data()), m.data.size()), 0);
  if (!n.ok()) return n.error();
  m.data.resize(*n);
  return m;
}

// What the worker that held a selected file found for the collector: whether its path is one the collector keeps
// and, when it held the file's first bytes, their pointer inspection.
struct FileNote final : scanner::HeadNote {
  FileNote(bool valid, std::optional<Inspected> in) : valid_path(valid), inspected(std::move(in)) {}
  bool valid_path;
  std::optional<Inspected> inspected;
};

class availabilityAccumulator final : public scanner::Accumulator {
 public:
  // Its Add reads the result only (it copies the job it keeps) and touches its own state only; the candidates'
  // reads and inspections depend on the candidates only: they are done aside, the rest of the section (the
  // submodule file, the checkout metadata, the references of other sections) at Finish.
  availabilityAccumulator(const Options& options, bool directory)
      : Accumulator({.mergesApart = true, .finishesAside = true}),
        collector_(options),
        directory_(directory),
        maxFileBytes_(options.MaxFileBytes),
        stringBytes_(collector_.report().bounds.string_bytes) {}

  base::Error Add(scanner::result& r) override {
    if (r.gitlink) collector_.AddGitlink(Gitlink{r.gitlink->Path, r.gitlink->Commit, false});
    if (!r.omission.empty()) {
      collector_.MarkInventoryIncomplete(r.omission);
      return base::Error();
    }
    if (!r.selectedJob) return base::Error();
    const scanner::job& j = *r.selectedJob;
    if (j.path == ".gitmodules") gitmodules_ = j;
    const std::string_view lfs = j.attrs.lfsTracked ? "tracked" : "unknown";
    const auto* note = static_cast<const FileNote*>(r.headOf(this));
    const std::optional<bool> valid = note ? std::optional<bool>(note->valid_path) : std::nullopt;
    if (!collector_.MayKeep(j.path)) {
      // Past the inspection limit the file is only counted: neither its read nor its first bytes are kept.
      collector_.CountFile(j.path, j.size, lfs, valid);
      return base::Error();
    }
    // The worker inspected the file's first bytes when it held them: nothing is read again, so such a file needs
    // no read of its own either.
    if (note && note->inspected) {
      collector_.AddFile(File{j.path, j.size, std::string(lfs), unused_}, note->inspected, valid);
      return base::Error();
    }
    collector_.AddFile(File{j.path, j.size, std::string(lfs), readFunction(j)}, std::nullopt, valid);
    return base::Error();
  }

  // What the preparation meets is the section's, and Finish reports it.
  base::Error FinishAside(const base::Context& ctx, platform::FileSystem* root) override {
    root_ = root;
    collector_.PrepareCandidates(ctx, finishReaders());
    return base::Error();
  }

  base::Error Finish(const scanner::FinishContext& fc) override {
    root_ = fc.root;
    const base::Context& ctx = fc.Ctx();
    if (fc.report != nullptr) {
      for (const profile::Warning& w : fc.report->warnings) {
        if (w.code == kTreeSizeLimit) collector_.MarkInventoryIncomplete(kTreeSizeLimit);
      }
    }
    TOVRIK_RETURN_IF_ERROR(readGitmodules(ctx));
    if (directory_) TOVRIK_RETURN_IF_ERROR(inspectCheckoutMetadata(ctx));
    if (fc.report != nullptr) addMissingReferences(*fc.report);
    TOVRIK_ASSIGN_OR_RETURN(std::shared_ptr<Report> report, collector_.Finish(ctx));
    if (fc.report != nullptr) fc.report->availability = std::move(report);
    return base::Error();
  }
  // A run stopped at the tree-size limit: the finish step reads the warning itself.
  base::Error FinishTreeLimit(const scanner::FinishContext& fc) override { return Finish(fc); }

  // The first bytes of the files the collector can keep for inspection and of every file a worker reads anyway;
  // the path check of every file.
  scanner::HeadDemand headDemand() const override {
    scanner::HeadDemand d;
    d.bytes = kPointerBytes;
    d.files = collector_.Capacity();
    d.admits = [max = maxFileBytes_](std::string_view, int64_t size) { return size >= 0 && (max <= 0 || size <= max); };
    d.whenRead = true;
    d.everyFile = true;
    return d;
  }
  std::unique_ptr<scanner::HeadNote> inspectHead(const scanner::FileHead& head) const override {
    std::optional<Inspected> inspected;
    if (head.read) inspected = InspectHead(head.data, head.size);
    return std::make_unique<FileNote>(Collector::ValidPath(head.path, stringBytes_), std::move(inspected));
  }

 private:
  // The bounded read of one selected file: the blob for a Git source, the file below the scan root otherwise. It
  // holds only what reading needs, not the whole job: every selected file gets one until the candidates are
  // bounded.
  Read readFunction(const scanner::job& j) {
    return [this, read = j.read, path = j.path, size = j.size](const base::Context& ctx, int64_t n) {
      return scanner::ReadHeld(ctx, root_, read, path, size, n);
    };
  }

  base::Error readGitmodules(const base::Context& ctx) {
    if (!gitmodules_) return base::Error();
    if (maxFileBytes_ > 0 && maxFileBytes_ < gitmodules_->size) {
      collector_.OmitGitmodules(".gitmodules", "gitmodules_file_size_limit");
      return base::Error();
    }
    auto got = readFunction(*gitmodules_)(ctx, kGitmodulesBytes);
    if (!got.ok()) {
      const base::Error& cause = got.error();
      return base::WrapWithText(cause, "read availability .gitmodules: " + cause.message());
    }
    std::string_view data = got->data;
    if (static_cast<int64_t>(data.size()) > kGitmodulesBytes) data = data.substr(0, kGitmodulesBytes);
    collector_.AddGitmodules(".gitmodules", data, got->size);
    return base::Error();
  }

  base::Error inspectCheckoutMetadata(const base::Context& ctx) {
    collector_.MarkCheckoutMetadataInspected();
    if (ctx.Done()) return ctx.Err();
    if (root_ == nullptr) return base::NewError("inspect checkout metadata: no scan root");
    auto info = root_->Lstat(".git");
    if (!info.ok()) {
      if (base::Is(info.error(), platform::ErrNotExist)) return base::Error();
      return base::Wrap(info.error(), "inspect checkout metadata");
    }
    if (!info->IsDirectory()) {
      collector_.AddSparseIndication(SparseIndication{"external_gitdir", "", ".git", false});
      return base::Error();
    }
    TOVRIK_RETURN_IF_ERROR(inspectSparseConfig(ctx, ".git/config"));
    TOVRIK_RETURN_IF_ERROR(inspectSparseConfig(ctx, ".git/config.worktree"));
    TOVRIK_RETURN_IF_ERROR(inspectSparsePatterns());
    return inspectSparseIndex(ctx);
  }

  base::Error inspectSparseConfig(const base::Context& ctx, std::string_view path) {
    auto m = readOptionalMetadata(ctx, *root_, path, kMetadataConfigBytes);
    if (!m.ok()) return base::Wrap(m.error(), "inspect sparse checkout config");
    if (!m->exists) return base::Error();
    if (!m->regular) {
      collector_.AddSparseIndication(SparseIndication{"unsupported_config_file", "", std::string(path), false});
      return base::Error();
    }
    collector_.AddSparseMetadata(InspectSparseConfig(path, m->data, m->size, kMetadataConfigBytes));
    return base::Error();
  }

  // The patterns file is never read: only whether a regular file is there.
  base::Error inspectSparsePatterns() {
    constexpr std::string_view kPath = ".git/info/sparse-checkout";
    auto file = root_->Open(kPath);
    bool regular = file.ok();
    if (!file.ok()) {
      const base::Error& err = file.error();
      if (Absent(err)) return base::Error();
      if (!Irregular(err)) {
        // A file that cannot be opened is still a file: its kind without opening it.
        auto info = root_->Lstat(kPath);
        if (!info.ok()) return base::Wrap(err, "inspect sparse checkout patterns");
        regular = info->IsRegular();
      }
    }
    collector_.AddSparseIndication(SparseIndication{"sparse_patterns_file", "", std::string(kPath), regular});
    return base::Error();
  }

  base::Error inspectSparseIndex(const base::Context& ctx) {
    constexpr std::string_view kPath = ".git/index";
    auto m = readOptionalMetadata(ctx, *root_, kPath, kMetadataIndexBytes);
    if (!m.ok()) return base::Wrap(m.error(), "inspect sparse checkout index");
    if (!m->exists) return base::Error();
    if (!m->regular) {
      collector_.AddSparseIndication(SparseIndication{"unsupported_index_file", "", std::string(kPath), false});
      return base::Error();
    }
    collector_.AddSparseMetadata(InspectGitIndex(kPath, m->data, m->size, kMetadataIndexBytes));
    return base::Error();
  }

  void addMissingReferences(const profile::Report& report) {
    std::vector<MissingReference> refs;
    for (const profile::SectionPtr* s : {&report.projects, &report.declarations}) {
      if (const auto* source = dynamic_cast<const MissingReferenceSource*>(s->get())) {
        source->AppendMissingReferences(refs);
      }
    }
    auto fields = [](const MissingReference& m) { return std::tie(m.project, m.kind, m.target, m.evidence); };
    std::sort(refs.begin(), refs.end(), [&](const auto& a, const auto& b) { return fields(a) < fields(b); });
    refs.erase(std::unique(refs.begin(), refs.end(),
                           [&](const auto& a, const auto& b) { return fields(a) == fields(b); }),
               refs.end());
    for (const MissingReference& m : refs) {
      if (!m.target.empty()) collector_.AddMissingReference(m);
    }
  }

  Collector collector_;
  // The read of a file that cannot be kept, or whose first bytes came with its result: present, so that the file
  // counts as a valid candidate, and never called.
  const Read unused_ = [](const base::Context&, int64_t) -> base::Result<scanner::ReadResult> {
    return base::NewError("read of a file past the inspection limit");
  };
  bool directory_;
  int64_t maxFileBytes_;
  int64_t stringBytes_;
  std::optional<scanner::job> gitmodules_;
  platform::FileSystem* root_ = nullptr;
};

}  // namespace

base::Result<std::unique_ptr<scanner::Accumulator>> NewAccumulator(const scanner::CollectorSetup& setup) {
  if (setup.options == nullptr || !setup.options->Sections.Has(profile::SectionId::kAvailability)) {
    return std::unique_ptr<scanner::Accumulator>();
  }
  Options o;
  const bool git = setup.source.mode == "git";
  o.source.mode = git ? "git" : "directory";
  if (git) o.source.tree = setup.source.tree;
  o.source.consistency = git ? "selected_git_tree" : "live_directory";
  o.source.checkout_metadata = git ? "not_inspected_for_git_tree" : "confined_local_metadata";
  o.MaxFileBytes = setup.options->MaxFileBytes;
  o.Workers = setup.options->Workers;
  return std::unique_ptr<scanner::Accumulator>(std::make_unique<availabilityAccumulator>(o, !git));
}

}  // namespace tovrik::availability
