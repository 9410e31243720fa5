// The scan side of the rules: metadata from the merging task, a path-ordered budget of 256 files whose content is
// read after the walk, and the finish.
#include "rules/accumulator.h"

#include <algorithm>
#include <utility>

#include "base/context.h"
#include "base/utf8.h"
#include "rules/rules.h"
#include "scanner/bounded_read.h"
#include "scanner/options.h"

namespace tovrik::rules {
namespace {

// One file waiting for its content until Finish. An empty read means the job brought no reader,
// and the file is then opened by path under the root.
struct pendingRuleFile {
  File file;
  scanner::JobRead read;
  bool listed = false;  // looked up as a regular file by the directory walk
};

// Add settles metadata at once and queues only files whose content a rule still needs; Finish
// reads that queue in path order. Which files keep a place therefore depends on their paths, not
// on the order in which Add sees them.
class rulesAccumulator : public scanner::Accumulator {
 public:
  rulesAccumulator(std::unique_ptr<Collector> c, int64_t limit) : collector_(std::move(c)), limit_(limit) {}

  base::Error Add(scanner::result& r) override {
    // A result with a path but no rule metadata counts as a non-regular file; one with neither is
    // ignored.
    if (!r.rulesFile) {
      if (!r.path.empty()) return collector_->Omit("non_regular_file");
      return base::Error();
    }
    File f{r.rulesFile->Path, r.rulesFile->Size};
    auto needed = collector_->ObserveMetadata(f);
    if (!needed.ok()) {
      // A path or size the collector refuses becomes a counted omission, so one odd name does not
      // end the scan; other errors do.
      if (base::Is(needed.error(), ErrInvalidInputFile)) return collector_->Omit("unsupported_path");
      return needed.error();
    }
    if (!*needed) return base::Error();
    auto at = std::lower_bound(pending_.begin(), pending_.end(), f.Path,
                               [](const pendingRuleFile& p, const std::string& path) { return p.file.Path < path; });
    // At the cap, a path past the current last is omitted itself; otherwise the last one gives up
    // its place. With 256 files ending at m, adding z omits z, while adding b omits m.
    if (static_cast<int64_t>(pending_.size()) >= kContentFiles) {
      if (at == pending_.end()) return collector_->OmitContent(f, "content_budget");
      TOVRIK_RETURN_IF_ERROR(collector_->OmitContent(pending_.back().file, "content_budget"));
      pending_.pop_back();
    }
    pending_.insert(at, pendingRuleFile{std::move(f), r.rulesRead, r.rulesFile->Listed});
    return base::Error();
  }

  base::Error Finish(const scanner::FinishContext& fc) override {
    // Each tree-size warning of the walk is one omission of the inventory.
    for (size_t i = 0; i < fc.tree_limits; ++i) TOVRIK_RETURN_IF_ERROR(collector_->Omit(scanner::kTreeSizeLimit));
    const base::Context& ctx = fc.Ctx();
    if (ctx.Done()) return ctx.Err();
    std::vector<pendingRuleFile> pending = std::move(pending_);
    pending_.clear();
    for (const pendingRuleFile& p : pending) {
      if (ctx.Done()) return ctx.Err();
      std::string content;
      int64_t reported = 0;
      if (p.read) {
        // One byte more than the limit is asked for, so that oversize content can show up in the n
        // > limit_ test below.
        auto got = p.read(limit_ + 1);
        if (!got.ok())
          return base::WrapWithText(got.error(), "read rule candidate " + p.file.Path + ": " + got.error().message());
        content = std::move(got->data);
        reported = got->size;
      } else {
        auto got = scanner::readJobFile(*fc.root, p.file.Path, p.listed, limit_);
        if (!got.ok())
          return base::WrapWithText(got.error(), "read rule candidate " + p.file.Path + ": " + got.error().message());
        content = std::move(got->content);
        reported = got->size;
      }
      if (ctx.Done()) return ctx.Err();
      const int64_t n = static_cast<int64_t>(content.size());
      base::Error err;
      // Three sizes must agree: from the walk, from the read and of the bytes held. A file walked
      // at 10 bytes that now reads as 12 is counted as incomplete and not matched.
      if (p.file.Size != reported || n != reported || n > limit_) {
        err = collector_->OmitContent(p.file, "incomplete_content");
      } else if (base::utf8::Valid(content)) {
        err = collector_->ObserveContent(p.file, content);
      } else {
        err = collector_->OmitContent(p.file, "invalid_utf8");
      }
      if (err) return base::WrapWithText(err, "evaluate rule candidate " + p.file.Path + ": " + err.message());
    }
    auto report = collector_->Finish();
    if (!report.ok()) return report.error();
    fc.report->rules = std::move(report).value();
    return base::Error();
  }

  base::Error FinishTreeLimit(const scanner::FinishContext& fc) override {
    // The limit is recorded before Finish, because the collector takes no omissions once its
    // report is sealed.
    TOVRIK_RETURN_IF_ERROR(collector_->Omit(scanner::kTreeSizeLimit));
    return Finish(fc);
  }

 private:
  std::unique_ptr<Collector> collector_;
  int64_t limit_;
  std::vector<pendingRuleFile> pending_;
};

}  // namespace

base::Result<std::unique_ptr<scanner::Accumulator>> NewAccumulator(const scanner::CollectorSetup& setup) {
  if (setup.options == nullptr || !setup.options->Rules) return std::unique_ptr<scanner::Accumulator>();
  const std::string kind = setup.source.mode.empty() ? std::string(scanner::kSourceDirectory) : setup.source.mode;
  const std::string tree = kind == scanner::kSourceGit ? setup.source.tree : std::string();
  const int64_t max = setup.options->MaxFileBytes;
  auto c = Collector::New(setup.options->Rules, kind, tree, max);
  if (!c.ok()) return base::WrapWithText(c.error(), "initialize rules: " + c.error().message());
  // This is the same cap the collector puts in its limits, so files queued by Add do not exceed it
  // by their walked size. A MaxFileBytes of 0 gives kContentBytes; negative values were refused
  // above.
  const int64_t limit = max > 0 ? std::min(max, kContentBytes) : kContentBytes;
  return std::unique_ptr<scanner::Accumulator>(std::make_unique<rulesAccumulator>(std::move(c).value(), limit));
}

}  // namespace tovrik::rules
