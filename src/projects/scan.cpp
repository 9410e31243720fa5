#include "projects/scan.h"

#include "projects/projects.h"

namespace tovrik::projects {
namespace {

// The inventory in a scan: an inventoried result, or one more omitted file.
class ScanCollector final : public scanner::Accumulator {
 public:
  explicit ScanCollector(const scanner::CollectorSetup& setup)
      : collector_(setup.source.mode, setup.source.mode == "git" ? setup.source.tree : std::string()) {}

  base::Error Add(scanner::result& r) override {
    if (r.inventoried) {
      add(r);
    } else if (!r.path.empty()) {
      collector_.Omit();
    }
    return base::Error();
  }

  base::Error Finish(const scanner::FinishContext& fc) override {
    fc.report->projects = collector_.Finish();
    if (fc.tree_limits == 0) return base::Error();
    for (size_t i = 0; i < fc.tree_limits; ++i) collector_.SkipWith(scanner::kTreeSizeLimit, kOmitted);
    fc.report->projects = collector_.Current();
    return base::Error();
  }

  base::Error FinishTreeLimit(const scanner::FinishContext& fc) override {
    collector_.SkipWith(scanner::kTreeSizeLimit, kOmitted);
    fc.report->projects = collector_.Current();
    return base::Error();
  }

 private:
  static constexpr std::string_view kOmitted = "inventory omitted";

  void add(const scanner::result& r) {
    // The document was made by ParseShared for this file alone; the collector hands its resolved lists back so
    // that the declarations reader of the same document sees them resolved (see Collector::Add).
    const std::shared_ptr<Document> doc = std::const_pointer_cast<Document>(r.projectDocument);
    if (r.projectDiagnostics.empty()) {
      collector_.Add(r.path, r.inventorySize, r.role, doc ? *doc : empty_, doc);
      return;
    }
    Document combined = doc ? *doc : Document();
    for (const scanner::ProjectDiagnostic& d : r.projectDiagnostics) {
      combined.Diagnostics.push_back({d.path, d.code, d.message});
    }
    collector_.Add(r.path, r.inventorySize, r.role, combined, doc);
  }

  Collector collector_;
  const Document empty_;
};

}  // namespace

base::Result<std::unique_ptr<scanner::Accumulator>> NewScanCollector(const scanner::CollectorSetup& setup) {
  return std::unique_ptr<scanner::Accumulator>(std::make_unique<ScanCollector>(setup));
}

std::shared_ptr<const Document> ParseShared(std::string_view path, std::string_view content) {
  return std::make_shared<Document>(Parse(path, content));
}

}  // namespace tovrik::projects
