// Scans a directory with the declarations and projects sections, for the oracle tests and the real-repository
// driver. The readers bind the two sections' own collectors and path tests, as the section catalog binds them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "declarations/collector.h"
#include "declarations/readers.h"
#include "profile/report.h"
#include "projects/projects.h"
#include "projects/scan.h"
#include "scanner/collectors.h"
#include "scanner/scan.h"
#include "vexalang/strategies.h"

namespace tovrik::componentmap::testing {

// Holds no state of its own: each answer comes from the free functions of the two sections, chosen
// by section id.
class DeclarationsReaders : public scanner::SectionReaders {
 public:
  // A path is tested only against the section asked about; an id other than these two reads
  // nothing.
  bool Reads(profile::SectionId id, std::string_view path) const override {
    if (id == profile::SectionId::kProjects) return projects::IsManifest(path);
    return id == profile::SectionId::kDeclarations && declarations::IsManifest(path);
  }
  bool IsDotnetOrJVMProject(std::string_view path) const override {
    return projects::IsDotnet(path) || projects::IsJVM(path);
  }
  std::shared_ptr<const projects::Document> ParseProject(std::string_view path,
                                                         std::string_view content) const override {
    return projects::ParseShared(path, content);
  }
  // A section other than these two gets a successful result that holds a null pointer, not an
  // error, so a caller has to tell the two apart.
  base::Result<std::unique_ptr<scanner::Accumulator>> NewCollector(
      profile::SectionId id, const scanner::CollectorSetup& setup) const override {
    if (id == profile::SectionId::kDeclarations) return declarations::NewScanCollector(setup);
    if (id == profile::SectionId::kProjects) return projects::NewScanCollector(setup);
    return std::unique_ptr<scanner::Accumulator>();
  }
};

// Selects exactly the two sections that DeclarationsReaders can serve; adding another here needs a
// reader for it too. The readers object is a temporary that lives until Scan returns, and the
// report comes back by value.
inline base::Result<profile::Report> ScanDeclarations(const std::string& dir, const std::string& source = "directory") {
  vexalang::Initialize();
  scanner::Options o;
  o.Source = source;
  o.Sections.Add(profile::SectionId::kDeclarations);
  o.Sections.Add(profile::SectionId::kProjects);
  return scanner::Scan(base::Context::Background(), dir, o, DeclarationsReaders());
}

}  // namespace tovrik::componentmap::testing
