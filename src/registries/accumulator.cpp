// The scan side of the registries: candidates from the merging task, reads that hide their causes, the finish.
#include "registries/accumulator.h"

#include <utility>

#include "base/context.h"
#include "registries/registries.h"
#include "scanner/bounded_read.h"

namespace tovrik::registries {
namespace {

// What the registries reader may see of a read failure: the context's own errors, else the one fixed error, so
// that neither the path nor the cause reaches it or its report.
base::Error registryReadError(const base::Error& err) {
  if (base::Is(err, base::kErrCanceled)) return base::kErrCanceled;
  if (base::Is(err, base::kErrDeadlineExceeded)) return base::kErrDeadlineExceeded;
  return scanner::kErrRegistryRead;
}

scanner::ReaderRead BoundedRead(scanner::ReaderRead inner) {
  return [inner = std::move(inner)](const base::Context& ctx, int64_t n) -> base::Result<scanner::ReadResult> {
    if (ctx.Done()) return ctx.Err();
    if (n < 1 || n > kMaxFileBytes + 1) return scanner::kErrRegistryRead;
    auto r = inner(ctx, n);
    if (ctx.Done()) return ctx.Err();
    if (!r.ok()) return registryReadError(r.error());
    return r;
  };
}

class registryAccumulator : public scanner::Accumulator {
 public:
  // Its Add reads the result only (it copies the candidate it keeps) and touches its own state only.
  explicit registryAccumulator(std::unique_ptr<Collector> c)
      : Accumulator({.mergesApart = true}), collector_(std::move(c)) {}

  base::Error Add(scanner::result& r) override {
    if (r.registryFile) {
      scanner::Candidate c = *r.registryFile;
      c.Read = c.Read ? BoundedRead(std::move(c.Read)) : nullptr;
      return collector_->Add(std::move(c));
    }
    if (!r.path.empty() && !MatchPath(r.path).empty()) return collector_->Omit("non_regular_file");
    return base::Error();
  }

  base::Error Finish(const scanner::FinishContext& fc) override {
    // Each tree-size warning of the walk is one omission of the inventory.
    for (size_t i = 0; i < fc.tree_limits; ++i) TOVRIK_RETURN_IF_ERROR(collector_->Omit(scanner::kTreeSizeLimit));
    if (fc.Ctx().Done()) return fc.Ctx().Err();
    auto report = collector_->Finish(fc.Ctx());
    if (!report.ok()) return report.error();
    fc.report->registries = std::move(report).value();
    return base::Error();
  }

  base::Error FinishTreeLimit(const scanner::FinishContext& fc) override {
    TOVRIK_RETURN_IF_ERROR(collector_->Omit(scanner::kTreeSizeLimit));
    return Finish(fc);
  }

  std::vector<std::string> ReadErrors() const override { return collector_->ReadErrors(); }

 private:
  std::unique_ptr<Collector> collector_;
};

}  // namespace

base::Result<std::unique_ptr<scanner::Accumulator>> NewAccumulator(const scanner::CollectorSetup& setup) {
  if (setup.options == nullptr || !setup.options->Sections.Has(profile::SectionId::kRegistries)) {
    return std::unique_ptr<scanner::Accumulator>();
  }
  Source source;
  source.mode = setup.source.mode.empty() ? "directory" : setup.source.mode;
  source.tree = source.mode == "git" ? setup.source.tree : std::string();
  TOVRIK_ASSIGN_OR_RETURN(std::unique_ptr<Collector> c, Collector::New(source, setup.options->MaxFileBytes));
  c->SetErrorPolicy(setup.options->ErrorPolicy);
  c->SetWorkers(setup.options->Workers);
  return std::unique_ptr<scanner::Accumulator>(std::make_unique<registryAccumulator>(std::move(c)));
}

}  // namespace tovrik::registries
