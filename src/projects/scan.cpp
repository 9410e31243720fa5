#include "projects/scan.h"

#include "projects/projects.h"

namespace tovrik::projects {
namespace {

class ScanCollector : public scanner::ProjectsCollector {
 public:
  explicit ScanCollector(const scanner::CollectorSetup& setup)
      : collector_(setup.source.mode, setup.source.mode == "git" ? setup.source.tree : std::string()) {}

  void Add(const scanner::result& r) override {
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
  void Omit() override { collector_.Omit(); }
  profile::SectionPtr Finish() override { return collector_.Finish(); }
  void Skip(std::string_view code, std::string_view message) override { collector_.SkipWith(code, message); }
  profile::SectionPtr Current() const override { return collector_.Current(); }

 private:
  Collector collector_;
  const Document empty_;
};

}  // namespace

std::unique_ptr<scanner::ProjectsCollector> NewScanCollector(const scanner::CollectorSetup& setup) {
  return std::make_unique<ScanCollector>(setup);
}

std::shared_ptr<const Document> ParseShared(std::string_view path, std::string_view content) {
  return std::make_shared<Document>(Parse(path, content));
}

}  // namespace tovrik::projects
